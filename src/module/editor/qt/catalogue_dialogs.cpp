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

std::string insert_nuovo(QWidget* parent, const std::string& title) {
    QDialog d(parent);
    d.setObjectName("InsertNuovo");
    d.setWindowTitle(q(title));
    auto* v = new QVBoxLayout(&d);
    auto* label = new QLabel("Name");
    auto* text = new QLineEdit;
    text->setObjectName("TextNew");
    text->setMinimumWidth(280);
    label->setBuddy(text);
    v->addWidget(label);
    v->addWidget(text);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("XPButton201_0");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("XPButton201_1");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    if (d.exec() != QDialog::Accepted) return {};
    return text->text().trimmed().toStdString();
}

void show_crea_serie(QWidget* parent, FrmCreaSerie& operation) {
    QDialog d(parent);
    d.setObjectName("FrmCreaSerie");
    d.setWindowTitle(operation.Rinomina() ? "Rename series" : "New series of models");
    auto* v = new QVBoxLayout(&d);
    auto* pattern = new QLineEdit(q(operation.Descr()));
    pattern->setObjectName("Descr");
    pattern->setMinimumWidth(320);
    pattern->setToolTip("[PLT_NUM] stands for the plate count of each model");
    auto* form = new QFormLayout;
    form->addRow("Model name (with [PLT_NUM])", pattern);
    v->addLayout(form);

    // The plate counts: from the model's own, up to the last, by the step. Renaming needs none.
    auto* numbers = new QFrame;
    numbers->setObjectName("C1Elastic1");
    auto* nf = new QFormLayout(numbers);
    nf->setContentsMargins(0, 0, 0, 0);
    QLineEdit* counts[3];
    const char* captions[] = {"Plates of this model", "Last plate count", "Step"};
    for (int i = 0; i < 3; ++i) {
        counts[i] = new QLineEdit(QLocale().toString(operation.NPiast(i)));
        counts[i]->setObjectName(QString("NPiast_%1").arg(i));
        counts[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counts[i]->setValidator(new QDoubleValidator(0, 10000, 2, counts[i]));
        nf->addRow(captions[i], counts[i]);
    }
    counts[0]->setReadOnly(true);
    numbers->setVisible(!operation.Rinomina());
    v->addWidget(numbers);

    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* run = new QPushButton(operation.Rinomina() ? "Rename" : "Create");
    run->setObjectName("XPButton209");
    run->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(run, &QPushButton::clicked, &d, [&] {
        operation.setDescr(pattern->text().toStdString());
        for (int i = 0; i < 3; ++i) operation.setNPiast(i, QLocale().toDouble(counts[i]->text()));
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
