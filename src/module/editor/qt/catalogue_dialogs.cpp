/*
 * Builds two modal dialogs on the stack, each laid out in code and run with exec(). The first asks
 * for a name and returns it trimmed. The second edits a prepared FrmCreaSerie operation. Every
 * caption comes from the DialogText callback, which falls back to the given English text. The
 * series dialog copies its fields into the operation only when the run button is clicked, then
 * runs it under a wait cursor and accepts; cancelling leaves the operation as it was.
 */
#include "module/editor/qt/catalogue_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "module/editor/FrmCreaSerie.h"
#include "module/editor/qt/view_util.h"

namespace lamiere::module {

// The layouts and widgets are parented to the stack dialog d. They are destroyed when the function
// returns, so the name field can still be read after exec() returns.
std::string insert_nuovo(QWidget* parent, const std::string& title, const DialogText& text) {
    QDialog d(parent);
    d.setObjectName("InsertNuovo");
    d.setWindowTitle(q(title));
    auto* v = new QVBoxLayout(&d);
    auto* label = new QLabel(text(424, "Name"));
    auto* name = new QLineEdit;
    name->setObjectName("TextNew");
    name->setMinimumWidth(280);
    label->setBuddy(name);
    v->addWidget(label);
    v->addWidget(name);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("XPButton201_0");
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(314, "Cancel"));
    cancel->setObjectName("XPButton201_1");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    // Rejecting or closing the window returns an empty string. So does an accepted name that is
    // blank or all spaces once trimmed, so callers get the same value in both cases.
    if (d.exec() != QDialog::Accepted) return {};
    return name->text().trimmed().toStdString();
}

void show_crea_serie(QWidget* parent, FrmCreaSerie& operation, const DialogText& text) {
    QDialog d(parent);
    d.setObjectName("FrmCreaSerie");
    d.setWindowTitle(operation.Rinomina() ? text(204, "Rename series") : text(438, "New series of models"));
    auto* v = new QVBoxLayout(&d);
    // The pattern starts from the operation's current Descr, so renaming edits the existing text.
    auto* pattern = new QLineEdit(q(operation.Descr()));
    pattern->setObjectName("Descr");
    pattern->setMinimumWidth(320);
    pattern->setToolTip("[PLT_NUM] stands for the plate count of each model");
    auto* form = new QFormLayout;
    form->addRow(text(426, "Model name ([PLT_NUM] stands for the plate count)"), pattern);
    v->addLayout(form);

    // The plate counts: from the model's own, up to the last, by the step. Renaming needs none.
    auto* numbers = new QFrame;
    numbers->setObjectName("C1Elastic1");
    auto* nf = new QFormLayout(numbers);
    nf->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the model's own plate count and is read-only. Indexes 1 and 2 are the last count
    // and the step, in the same order as NPiast and setNPiast.
    QLineEdit* counts[3];
    const QString captions[] = {text(428, "Plates of this model"), text(430, "Last plate count"), text(432, "Step")};
    for (int i = 0; i < 3; ++i) {
        // Values are shown and later parsed with the default QLocale, so a comma-decimal locale
        // round-trips. The validator admits 0 to 10000 with up to two decimals.
        counts[i] = new QLineEdit(QLocale().toString(operation.NPiast(i)));
        counts[i]->setObjectName(QString("NPiast_%1").arg(i));
        counts[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counts[i]->setValidator(new QDoubleValidator(0, 10000, 2, counts[i]));
        nf->addRow(captions[i], counts[i]);
    }
    counts[0]->setReadOnly(true);
    // When renaming, the counts are hidden but still written back by the run handler.
    numbers->setVisible(!operation.Rinomina());
    v->addWidget(numbers);

    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* run = new QPushButton(operation.Rinomina() ? text(436, "Rename") : text(434, "Create"));
    run->setObjectName("XPButton209");
    run->setDefault(true);
    auto* cancel = new QPushButton(text(314, "Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    // Capturing by reference is sound only because the lambda can run only while d.exec() is on
    // the stack. All three counts are copied, including the read-only one; text that QLocale
    // cannot parse becomes 0.
    QObject::connect(run, &QPushButton::clicked, &d, [&] {
        operation.setDescr(pattern->text().toStdString());
        for (int i = 0; i < 3; ++i) operation.setNPiast(i, QLocale().toDouble(counts[i]->text()));
        // The wait cursor spans the operation itself and is restored before the dialog closes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        operation.XPButton209_Click();
        QApplication::restoreOverrideCursor();
        d.accept();
    });
    h->addWidget(run);
    h->addWidget(cancel);
    v->addLayout(h);
    d.exec();
}

}  // namespace lamiere::module
