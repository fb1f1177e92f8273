#pragma once
// Small pieces the editor's Qt views share: text conversion, unit labels, a number field.
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>

namespace lamiere::module {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

/// A unit shown beside a number, greyed.
inline QLabel* unit_label(const QString& unit) {
    auto* l = new QLabel(unit);
    l->setMinimumWidth(60);
    l->setStyleSheet("color: #5a5a5a;");
    return l;
}

/// A right-aligned number entry named `name`; what the user types goes to `edited`.
inline QLineEdit* number_edit(const QString& name, std::function<void(const std::string&)> edited) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaximumWidth(120);
    if (edited)
        QObject::connect(e, &QLineEdit::textEdited, e, [edited = std::move(edited)](const QString& t) { edited(t.toStdString()); });
    else
        e->setReadOnly(true);
    return e;
}

/// Shows a text unless the user is typing in the field.
inline void show_text(QLineEdit* e, const std::string& text) {
    if (e->text() != q(text) && !e->hasFocus()) e->setText(q(text));
}

}  // namespace lamiere::module
