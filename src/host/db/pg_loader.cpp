// Server archives are spoken to through libpq, which brings some twenty libraries with it (TLS,
// Kerberos, LDAP...). Loading them costs every start of the program several milliseconds, and most
// runs open file archives only; so the PostgreSQL connection lives in a library of its own,
// liblamiere_pg.so, loaded the first time a server archive is opened.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "host/db/connections.h"

namespace lamiere::db {

namespace {

using OpenFn = ConnectionPtr (*)(const ServerTarget&);

// The directory of the running program: the library sits beside it (build tree and installation).
std::string program_directory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}

OpenFn load() {
    static OpenFn open = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen((program_directory() + "liblamiere_pg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) handle = dlopen("liblamiere_pg.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "not found";
            return;
        }
        open = reinterpret_cast<OpenFn>(dlsym(handle, "lamiere_pg_open"));
        if (!open) failure = "liblamiere_pg.so has no entry point lamiere_pg_open";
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
