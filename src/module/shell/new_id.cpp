#include "module/shell/new_id.h"

#include <cctype>
#include <stdexcept>

namespace lamiere::module {

namespace {

// Each round that finds its id taken sees at least one other writer's row committed, so the
// rounds are bounded by the number of writers; the limit only guards against a key that never
// frees up.
constexpr int kMaxInsertRounds = 1000;

const std::string& checked_name(const std::string& name) {
    bool ok = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
    for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw std::invalid_argument("Not a name of the archive's schema: '" + name + "'");
    return name;
}

}  // namespace

std::int32_t next_free_id(IConnection& conn, const std::string& table, const std::string& column) {
    auto rs = conn.open("SELECT MAX(" + checked_name(column) + ") AS M FROM " + checked_name(table), {},
                        CursorType::ForwardOnly);
    if (rs->eof()) return 1;
    const Variant& m = rs->field("M");
    return m.isNull() || m.isEmpty() ? 1 : m.toInt() + 1;
}

namespace {
/// "INSERT INTO table (names) VALUES (?, …)" for the columns, after `key` when one is given.
std::string insert_statement(const std::string& table, const std::string& key, const ColumnValues& columns) {
    std::string names, marks;
    auto add = [&](const std::string& column) {
        names += (names.empty() ? "" : ", ") + checked_name(column);
        marks += marks.empty() ? "?" : ", ?";
    };
    if (!key.empty()) add(key);
    for (const auto& column : columns) add(column.first);
    return "INSERT INTO " + checked_name(table) + " (" + names + ") VALUES (" + marks + ")";
}
}  // namespace

void insert_row(IConnection& conn, const std::string& table, const ColumnValues& columns) {
    Args values;
    for (const auto& column : columns) values.push_back(column.second);
    conn.execute(insert_statement(table, "", columns), values);
}

std::int32_t insert_with_new_id(IConnection& conn, const std::string& table, const std::string& key,
                                const ColumnValues& columns) {
    const std::string sql = insert_statement(table, key, columns) + " ON CONFLICT DO NOTHING";
    Args values(columns.size() + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) values[i + 1] = columns[i].second;
    for (int round = 0; round < kMaxInsertRounds; ++round) {
        const std::int32_t id = next_free_id(conn, table, key);
        values[0] = Variant(id);
        if (conn.execute(sql, values) == 1) return id;
    }
    throw DatabaseError("No free id could be taken in " + table);
}

}  // namespace lamiere::module
