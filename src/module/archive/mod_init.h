#pragma once
// Identifier allocation for the module's other classes.
#include <cstdint>
#include <string>

#include "hostapi/database.h"

namespace lamiere::module {

/// Next id of `column` in `table`: its maximum plus one over the rows `filter` selects (a
/// condition written by the module, never by a user; "" for every row), and 0 when no row is
/// selected. Errors are ignored and give 0.
std::int32_t newId(const std::string& table, const std::string& column, const std::string& filter,
                   ConnectionPtr& conn);

}  // namespace lamiere::module
