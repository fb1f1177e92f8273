#include "module/shell/query_helper.h"

#include <cctype>

namespace lamiere::module {

namespace {
bool plain_identifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string without_brackets(std::string s) {
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    return s;
}
}  // namespace

std::unique_ptr<StoredQuery> OpenStoredQuery(const ConnectionPtr& conn, const std::string& name) {
    if (!conn || !plain_identifier(name) || !conn->hasTable(name))
        throw DatabaseError("The archive has no stored query '" + name + "'");
    auto q = std::unique_ptr<StoredQuery>(new StoredQuery());
    q->conn_ = conn;
    q->name_ = name;
    if (conn->hasTable("Sys_QueryParameters")) {
        auto rs = conn->open("SELECT ParamName FROM Sys_QueryParameters WHERE QueryName = ? ORDER BY ParamOrder",
                             {name}, CursorType::ForwardOnly);
        for (; !rs->eof(); rs->moveNext()) {
            auto p = rs->field(0).toString();
            if (!plain_identifier(p)) throw DatabaseError("Invalid parameter name '" + p + "' of " + name);
            q->names_.push_back(p);
        }
    }
    q->values_.assign(q->names_.size(), Variant());
    return q;
}

void StoredQuery::setParameter(const std::string& name, const Variant& value) {
    auto bare = without_brackets(name);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (iequals(names_[i], bare)) {
            values_[i] = value;
            return;
        }
    throw DatabaseError("Item cannot be found in the collection: parameter " + name + " of " + name_);
}

std::unique_ptr<IRecordset> StoredQuery::execute(CursorType cursor) const {
    std::string sql = "SELECT * FROM " + name_;
    Args params;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        sql += (i == 0 ? " WHERE " : " AND ") + names_[i] + " = ?";
        if (values_[i].isEmpty()) throw DatabaseError("No value given for the parameter " + names_[i] + " of " + name_);
        params.push_back(values_[i]);
    }
    return conn_->open(sql, params, cursor);
}

}  // namespace lamiere::module
