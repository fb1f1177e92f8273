#pragma once
// Host settings: where the data directory is and how each archive is reached.
#include <string>

#include "host/core/host_core.h"

namespace lamiere::host {

struct HostSettings {
    std::string dataPath;
    ArchiveSettings standard;
    ArchiveSettings customer;
};

/// The data directory: the given one, else $LAMIERE_DATA, else $XDG_DATA_HOME/lamiere, else
/// ~/.local/share/lamiere.
std::string default_data_path(const std::string& given = "");

/// Reads "<data>/lamiere.conf" when present (sections [standard] and [customer], keys mode,
/// server, user, connection_method, authentication_method, database_prefix). Server passwords
/// come from $LAMIERE_PG_PASSWORD or from "<data>/lamiere.secret", which must be readable by its
/// owner only. Raises std::runtime_error for a malformed file or an exposed secret file.
HostSettings load_settings(const std::string& dataPath);

}  // namespace lamiere::host
