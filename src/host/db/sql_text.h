#pragma once
// Small rewrites that let the archive SQL the module writes run on either engine.
#include <optional>
#include <string>

namespace lamiere::db {

/// Removes the square brackets around identifiers ("[Tbl_Serie]" -> "Tbl_Serie"), leaving
/// quoted strings alone.
std::string strip_brackets(const std::string& sql);

/// Turns `?` placeholders into PostgreSQL's `$1`, `$2`... outside quoted strings.
std::string numbered_placeholders(const std::string& sql);

/// The table of a "SELECT ... FROM table [WHERE ...]" over one table, or nothing.
std::optional<std::string> single_table_of(const std::string& sql);

/// Quotes an identifier for the engine ("name" with doubled inner quotes).
std::string quote_identifier(const std::string& name);

}  // namespace lamiere::db
