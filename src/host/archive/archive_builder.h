#pragma once
// Creating the archives of a data directory from the delivered SQL sources.
#include <string>
#include <vector>

#include "host/core/host_core.h"

namespace lamiere::host {

enum class ArchiveKind { Standard, Customer };

/// Embedded SQL sources, in the order they run: the layout, then the content.
struct SqlSource {
    std::string name;
    std::string text;
};
const std::vector<SqlSource>& embedded_sql_sources();
/// The delivered report templates (file name and text), written into Lamiere/Stampe by init.
const std::vector<SqlSource>& embedded_report_templates();

/// Splits a source into statements at lines holding only ";;".
std::vector<std::string> split_statements(const std::string& text);

/// Statements that build an archive of the kind: the layout for both, the catalogue content for
/// STANDARD, the typology rows for both.
std::vector<std::string> archive_statements(ArchiveKind kind);

/// Runs statements in one transaction on an open connection.
void run_statements(IConnection& conn, const std::vector<std::string>& statements);

/// What init did with one archive.
struct InitOutcome {
    std::string location;
    bool created = false;  ///< false: it existed and was left as it was
};

/// Creates the SQLite archive file unless it exists; built aside and moved in place, so a failure
/// leaves no half-built file.
InitOutcome create_file_archive(const std::string& path, ArchiveKind kind);

/// Creates the server database unless it exists, and fills it when it has no tables yet.
InitOutcome create_server_archive(const ArchiveSettings& s, const std::string& databaseName, ArchiveKind kind);

/// Creates a data directory with both archives and the folders the module uses.
std::vector<InitOutcome> init_data_directory(const std::string& dataPath, const ArchiveSettings& standard,
                                             const ArchiveSettings& customer);

}  // namespace lamiere::host
