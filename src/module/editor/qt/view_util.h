#pragma once
// Small pieces the editor's Qt views share: text conversion, unit labels, a number field.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>
#include <vector>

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

/// Texts of controls that are language texts: each is set again whenever the window's captions
/// are drawn (the host may switch language while the window is open). A number the language
/// lacks shows its English text.
class CaptionSet {
public:
    void add(int number, const char* english, std::function<void(const QString&)> set) {
        items_.push_back({number, QString::fromUtf8(english), std::move(set)});
    }
    template <class W>
    W* label(W* w, int number, const char* english) {
        if constexpr (std::is_base_of_v<QGroupBox, W>) add(number, english, [w](const QString& t) { w->setTitle(t); });
        else add(number, english, [w](const QString& t) { w->setText(t); });
        return w;
    }
    /// Sets every text from `caption` (a number's text, "" when the language has none).
    void apply(const std::function<std::string(int)>& caption) const {
        for (const auto& i : items_) {
            const std::string t = caption(i.number);
            i.set(t.empty() ? i.english : q(t));
        }
    }

private:
    struct Item {
        int number;
        QString english;
        std::function<void(const QString&)> set;
    };
    std::vector<Item> items_;
};

}  // namespace lamiere::module
