#include <map>

#include "host/db/connections.h"

namespace lamiere::db {

namespace {
std::string trim(std::string s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "Key=Value;Key=Value;" pairs; keys compared ignoring case, empty entries skipped.
std::map<std::string, std::string> parse(const std::string& cs) {
    std::map<std::string, std::string> kv;
    std::size_t start = 0;
    while (start <= cs.size()) {
        auto end = cs.find(';', start);
        if (end == std::string::npos) end = cs.size();
        auto part = cs.substr(start, end - start);
        auto eq = part.find('=');
        if (eq != std::string::npos) kv[to_lower(trim(part.substr(0, eq)))] = part.substr(eq + 1);
        start = end + 1;
    }
    return kv;
}
}  // namespace

ConnectionPtr open_connection_string(const std::string& cs) {
    auto kv = parse(cs);
    auto provider = to_lower(kv["provider"]);
    if (provider.rfind("microsoft.jet.oledb", 0) == 0) {
        auto path = kv["data source"];
        if (path.empty()) throw DatabaseError("The connection names no archive file");
        return open_sqlite(path);
    }
    if (provider == "sqloledb") {
        ServerTarget t;
        t.host = kv["data source"];
        t.database = kv["initial catalog"];
        t.integrated = iequals(trim(kv["integrated security"]), "SSPI");
        t.user = kv["user id"];
        t.password = kv["password"];
        return open_postgres(t);
    }
    throw DatabaseError("Provider cannot be found: " + kv["provider"]);
}

}  // namespace lamiere::db
