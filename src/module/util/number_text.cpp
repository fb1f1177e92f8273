#include "module/util/number_text.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <stdexcept>

namespace lamiere::module {

std::int32_t CountOccurrences(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    std::int32_t n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
    return n;
}

namespace {
bool match_set(const std::string& pat, std::size_t& pi, char c) {
    // pat[pi] == '['; leaves pi after the closing ']'.
    std::size_t i = pi + 1;
    bool negate = i < pat.size() && pat[i] == '!';
    if (negate) ++i;
    bool found = false;
    bool firstChar = true;
    for (; i < pat.size() && (pat[i] != ']' || firstChar); ++i, firstChar = false) {
        if (i + 2 < pat.size() && pat[i + 1] == '-' && pat[i + 2] != ']') {
            if (c >= pat[i] && c <= pat[i + 2]) found = true;
            i += 2;
        } else if (pat[i] == c) {
            found = true;
        }
    }
    pi = i + 1;
    return found != negate;
}

bool like_from(const std::string& s, std::size_t si, const std::string& p, std::size_t pi) {
    while (pi < p.size()) {
        char pc = p[pi];
        if (pc == '*') {
            while (pi < p.size() && p[pi] == '*') ++pi;
            if (pi == p.size()) return true;
            for (std::size_t k = si; k <= s.size(); ++k)
                if (like_from(s, k, p, pi)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        if (pc == '?') {
            ++pi;
        } else if (pc == '[') {
            if (!match_set(p, pi, s[si])) return false;
        } else {
            if (pc != s[si]) return false;
            ++pi;
        }
        ++si;
    }
    return si == s.size();
}
}  // namespace

bool LikePattern(const std::string& text, const std::string& pattern) { return like_from(text, 0, pattern, 0); }

bool IsNumericText(const std::string& input) {
    std::string text = input;
    if (LikePattern(text, "[+-]*")) text.erase(0, 1);
    return text.size() >= 1 && text != "." && !LikePattern(text, "*.*.*") &&
           !LikePattern(text, "*[!0-9Ee.,+-]*") && CountOccurrences(text, "+") <= 1 &&
           CountOccurrences(text, "-") <= 1;
}

char LocaleDecimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && *lc->decimal_point ? *lc->decimal_point : '.';
}

double TextToDouble(const std::string& input, bool NoCheck) {
    if (!NoCheck && (input.empty() || !IsNumericText(input))) return 0.0;
    std::string text = input;
    char sep = LocaleDecimalSeparator();
    if (sep == '.') {
        if (auto p = text.find(','); p != std::string::npos) text[p] = '.';
    } else if (sep == ',') {
        if (auto p = text.find('.'); p != std::string::npos) text[p] = ',';
    } else {
        return 0.0;
    }
    // Locale-aware conversion of the whole text; anything left over is a conversion error.
    const char* b = text.c_str();
    char* end = nullptr;
    double d = std::strtod(b, &end);
    if (end == b || *end != '\0') throw std::invalid_argument("Type mismatch: '" + input + "' is not a number");
    return d;
}

std::string DoubleToText(double value) {
    char buf[40];
    auto [e, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, e);
    char sep = LocaleDecimalSeparator();
    if (sep != '.')
        if (auto p = s.find('.'); p != std::string::npos) s[p] = sep;
    return s;
}

}  // namespace lamiere::module
