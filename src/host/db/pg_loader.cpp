// Server archives are spoken to through libpq, which brings some twenty libraries with it (TLS,
// Kerberos, LDAP...). Loading them costs every start of the program several milliseconds, and most
// runs open file archives only; so the PostgreSQL connection lives in a library of its own,
// liblamiere_pg.so, loaded the first time a server archive is opened.
#include <mutex>
#include <string>

#include "host/core/side_library.h"
#include "host/db/connections.h"

namespace lamiere::db {

namespace {

using OpenFn = ConnectionPtr (*)(const ServerTarget&);

OpenFn load() {
    static OpenFn open = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        open = reinterpret_cast<OpenFn>(host::load_side_library("liblamiere_pg.so", "lamiere_pg_open", failure));
    });
    if (!open)
        throw DatabaseError("Server archives need liblamiere_pg.so beside the program, which could not be loaded: " +
                                failure,
                            DatabaseProblem::Unreachable);
    return open;
}

}  // namespace

ConnectionPtr open_postgres(const ServerTarget& target) { return load()(target); }

}  // namespace lamiere::db
