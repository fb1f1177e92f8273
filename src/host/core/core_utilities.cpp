#include "host/core/core_utilities.h"

#include <uuid/uuid.h>

#include <cctype>
#include <ctime>
#include <set>

#include "host/db/sql_text.h"

namespace lamiere::host {

bool is_plain_identifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string column_type_sql(int adoType, int size) {
    switch (adoType) {
        case 3: return "INTEGER";
        case 5: return "DOUBLE PRECISION";
        case 11: return "BOOLEAN";
        case 202:
        case 203: return "VARCHAR(" + std::to_string(size > 0 ? size : 255) + ")";
        default: throw DatabaseError("Unsupported column type code " + std::to_string(adoType));
    }
}

std::string sql_literal(const Variant& v) {
    if (v.isNull() || v.isEmpty()) return "NULL";
    if (v.isBool()) return v.toBool() ? "TRUE" : "FALSE";
    if (v.isInt() || v.isDouble()) return v.toString();
    std::string s = v.toString(), r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

CoreUtilities::CoreUtilities() {
    defineMethod("CreateGUID", [this](Args&) { return Variant(CreateGUID()); });
    defineMethod("Date2DateDBSTR", [this](Args&) { return Variant(Date2DateDBSTR()); });
}

std::string CoreUtilities::CreateGUID() {
    uuid_t u;
    uuid_generate(u);
    char text[37];
    uuid_unparse_lower(u, text);
    return text;
}

std::string CoreUtilities::Date2DateDBSTR() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

namespace {
// Every user table of the archive (views included): rights cover the whole catalogue.
std::vector<std::string> archive_tables(IConnection& c) {
    auto rs = c.open("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()", {},
                     CursorType::Static);
    std::vector<std::string> names;
    for (; !rs->eof(); rs->moveNext()) names.push_back(rs->field(0).toString());
    return names;
}

bool change_rights(const ConnectionInfoPtr& info, const std::string& user, bool grant) {
    if (!info || !info->Conn() || user.empty()) return false;
    auto& c = *info->Conn();
    // A file archive has no users of its own.
    if (c.engine() != Engine::PostgreSQL) return false;
    try {
        c.beginTrans();
        for (const auto& t : archive_tables(c)) {
            std::string sql = grant ? "GRANT SELECT, INSERT, UPDATE, DELETE ON " + db::quote_identifier(t) + " TO " +
                                          db::quote_identifier(user)
                                    : "REVOKE ALL ON " + db::quote_identifier(t) + " FROM " + db::quote_identifier(user);
            c.execute(sql);
        }
        c.commitTrans();
        return true;
    } catch (const std::exception&) {
        try {
            c.rollbackTrans();
        } catch (...) {
        }
        return false;
    }
}
}  // namespace

bool CoreUtilities::AllowUser(const ConnectionInfoPtr& info, const std::string& user) {
    return change_rights(info, user, true);
}

bool CoreUtilities::RevokeUser(const ConnectionInfoPtr& info, const std::string& user) {
    return change_rights(info, user, false);
}

bool CoreUtilities::CheckAndFixTable(const ConnectionInfoPtr& info, const std::string& table,
                                     const std::string& idColumn) {
    if (!info || !info->Conn() || !is_plain_identifier(table) || !is_plain_identifier(idColumn)) return false;
    auto& c = *info->Conn();
    try {
        if (!c.hasTable(table) || c.columnType(table, idColumn).empty()) return false;
        auto rs = c.open("SELECT * FROM " + table + " WHERE " + idColumn + " IS NULL OR " + idColumn + " = ''");
        for (; !rs->eof(); rs->moveNext()) {
            rs->setField(idColumn, CreateGUID());
            rs->update();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CoreUtilities::CheckAndCreateColumn(const ConnectionInfoPtr& info, const std::string& table,
                                         const std::string& column, int adoType, int size,
                                         const Variant& defaultValue) {
    if (!info || !info->Conn() || !is_plain_identifier(table) || !is_plain_identifier(column)) return false;
    auto& c = *info->Conn();
    try {
        if (!c.hasTable(table)) return false;
        if (!c.columnType(table, column).empty()) return true;
        std::string sql = "ALTER TABLE " + table + " ADD COLUMN " + column + " " + column_type_sql(adoType, size);
        if (!defaultValue.isEmpty() && !defaultValue.isNull()) sql += " DEFAULT " + sql_literal(defaultValue);
        c.execute(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lamiere::host
