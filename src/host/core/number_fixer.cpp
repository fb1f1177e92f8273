#include "host/core/number_fixer.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>

namespace lamiere::host {

namespace {
char locale_separator() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && *lc->decimal_point ? *lc->decimal_point : '.';
}
}  // namespace

NumberFieldFixer::NumberFieldFixer() {
    defineMethod("AddControl", [this](Args& a) {
        AddControl(std::dynamic_pointer_cast<INumberField>(a.at(0).toObject()));
        return Variant();
    });
    defineMethod("Clean", [this](Args&) {
        Clean();
        return Variant();
    });
}

NumberFieldFixer::~NumberFieldFixer() { Clean(); }

void NumberFieldFixer::AddControl(const NumberFieldPtr& field) {
    if (!field) throw DispatchError("Object required: a text field");
    // The handler holds the field weakly: the field owns the handler.
    std::weak_ptr<INumberField> weak = field;
    field->setEditFinishedHandler([this, weak] {
        if (auto f = weak.lock()) {
            const std::string fixed = Normalise(f->text());
            if (fixed != f->text()) f->setText(fixed);
        }
    });
    fields_.push_back(field);
}

void NumberFieldFixer::Clean() {
    for (auto& f : fields_) f->setEditFinishedHandler(nullptr);
    fields_.clear();
}

std::string NumberFieldFixer::Normalise(const std::string& text) const {
    // Blanks around the number go; one decimal mark of either kind is read as the decimal point.
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return text;
    std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    int marks = 0;
    for (char& c : t)
        if (c == ',' || c == '.') {
            c = '.';
            ++marks;
        }
    if (marks > 1) return text;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    double v = 0;
    auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return text;
    char buf[32];
    auto [e, ec2] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec2 != std::errc()) return text;
    std::string out(buf, e);
    // Shortest form, in the decimal notation users type (1e-05 stays as the exponent form).
    for (char& c : out)
        if (c == '.') c = locale_separator();
    return out;
}

}  // namespace lamiere::host
