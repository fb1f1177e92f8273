#include "host/core/settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lamiere::host {

namespace {
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

int to_int(const std::string& key, const std::string& v) {
    try {
        std::size_t used = 0;
        int n = std::stoi(v, &used);
        if (used != v.size()) throw std::invalid_argument(v);
        return n;
    } catch (const std::exception&) {
        throw std::runtime_error("lamiere.conf: '" + key + "' needs a whole number, not '" + v + "'");
    }
}

std::string read_secret(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return {};
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != geteuid())
        throw std::runtime_error(path + " must belong to you and be readable by you only (chmod 600)");
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trim(line);
}
}  // namespace

std::string default_data_path(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* d = std::getenv("LAMIERE_DATA"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lamiere";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/lamiere";
}

HostSettings load_settings(const std::string& dataPath) {
    HostSettings s;
    s.dataPath = dataPath;
    std::ifstream in(dataPath + "/lamiere.conf");
    ArchiveSettings* current = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            auto section = to_lower(trim(line.substr(1, line.size() - 2)));
            if (section == "standard") current = &s.standard;
            else if (section == "customer") current = &s.customer;
            else throw std::runtime_error("lamiere.conf line " + std::to_string(lineNo) + ": unknown section [" + section + "]");
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos || !current)
            throw std::runtime_error("lamiere.conf line " + std::to_string(lineNo) + ": expected key = value inside a section");
        auto key = to_lower(trim(line.substr(0, eq)));
        auto value = trim(line.substr(eq + 1));
        if (key == "mode") current->mode = to_int(key, value);
        else if (key == "server") current->server = value;
        else if (key == "user") current->user = value;
        else if (key == "connection_method") current->connectionMethod = to_int(key, value);
        else if (key == "authentication_method") current->authenticationMethod = to_int(key, value);
        else if (key == "database_prefix") current->databasePrefix = value;
        else if (key == "password")
            throw std::runtime_error("lamiere.conf line " + std::to_string(lineNo) +
                                     ": passwords do not belong here; use LAMIERE_PG_PASSWORD or lamiere.secret");
        else throw std::runtime_error("lamiere.conf line " + std::to_string(lineNo) + ": unknown key '" + key + "'");
    }
    std::string password;
    if (const char* p = std::getenv("LAMIERE_PG_PASSWORD"); p && *p) password = p;
    else if (s.standard.mode == 2 || s.customer.mode == 2) password = read_secret(dataPath + "/lamiere.secret");
    s.standard.password = password;
    s.customer.password = password;
    return s;
}

}  // namespace lamiere::host
