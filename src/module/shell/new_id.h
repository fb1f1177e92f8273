#pragma once
// Every row the module adds with a numeric key takes its key here: the highest key plus one,
// taken again when another writer of a shared archive got that key first.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/database.h"

namespace lamiere::module {

/// Column values of a row to insert, in order.
using ColumnValues = std::vector<std::pair<std::string, Variant>>;

/// The highest value of `column` in `table` plus one; 1 for an empty table. Table and column are
/// names of the module's own schema (checked; a name from outside is refused).
std::int32_t next_free_id(IConnection& conn, const std::string& table, const std::string& column);

/// Inserts one row as it stands (a table without a numeric key of its own).
void insert_row(IConnection& conn, const std::string& table, const ColumnValues& columns);

/// Inserts one row whose `key` column takes the next free id and returns that id. An id that
/// another writer takes between the look-up and the insert leaves the row unwritten and the next
/// free id is tried, so concurrent writers of one archive each get their own. Raises
/// DatabaseError when no id could be taken after many rounds.
std::int32_t insert_with_new_id(IConnection& conn, const std::string& table, const std::string& key,
                                const ColumnValues& columns);

}  // namespace lamiere::module
