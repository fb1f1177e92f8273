#include "host/db/sql_text.h"

#include <cctype>
#include <regex>

namespace lamiere::db {

namespace {
// Calls `fn(c, out)` for every character outside single- or double-quoted text.
template <class Fn>
std::string rewrite_outside_quotes(const std::string& sql, Fn fn) {
    std::string out;
    out.reserve(sql.size() + 8);
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            out += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        fn(c, out);
    }
    return out;
}
}  // namespace

std::string strip_brackets(const std::string& sql) {
    if (sql.find('[') == std::string::npos) return sql;
    return rewrite_outside_quotes(sql, [](char c, std::string& out) {
        if (c != '[' && c != ']') out += c;
    });
}

std::string numbered_placeholders(const std::string& sql) {
    if (sql.find('?') == std::string::npos) return sql;
    int n = 0;
    return rewrite_outside_quotes(sql, [&n](char c, std::string& out) {
        if (c == '?') out += "$" + std::to_string(++n);
        else out += c;
    });
}

std::optional<std::string> single_table_of(const std::string& sql) {
    static const std::regex re(R"(^\s*SELECT\s+[\s\S]*?\s+FROM\s+\[?([A-Za-z_][A-Za-z0-9_]*)\]?\s*(WHERE\b[\s\S]*|ORDER\b[\s\S]*|;)?\s*;?\s*$)",
                               std::regex::icase);
    std::smatch m;
    if (!std::regex_match(sql, m, re)) return std::nullopt;
    static const std::regex join(R"(\bJOIN\b|,\s*[A-Za-z_]+\s+(WHERE|$))", std::regex::icase);
    if (std::regex_search(sql, join)) return std::nullopt;
    return m[1].str();
}

std::string quote_identifier(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace lamiere::db
