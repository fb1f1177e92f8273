#include "host/archive/archive_builder.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "host/db/connections.h"
#include "host/db/sql_text.h"

namespace fs = std::filesystem;

namespace lamiere::host {

std::vector<std::string> split_statements(const std::string& text) {
    std::vector<std::string> out;
    std::string current, line;
    std::size_t pos = 0;
    auto flush = [&] {
        auto b = current.find_first_not_of(" \t\r\n");
        if (b != std::string::npos) {
            // Skip statements made only of comments.
            bool onlyComments = true;
            std::size_t p = 0;
            while (p < current.size()) {
                auto e = current.find('\n', p);
                auto l = current.substr(p, e == std::string::npos ? std::string::npos : e - p);
                auto lb = l.find_first_not_of(" \t\r");
                if (lb != std::string::npos && l.compare(lb, 2, "--") != 0) onlyComments = false;
                if (e == std::string::npos) break;
                p = e + 1;
            }
            if (!onlyComments) out.push_back(current);
        }
        current.clear();
    };
    while (pos <= text.size()) {
        auto e = text.find('\n', pos);
        line = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        auto t = line;
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
        if (t == ";;") flush();
        else current += line + "\n";
        if (e == std::string::npos) break;
        pos = e + 1;
    }
    flush();
    return out;
}

std::vector<std::string> archive_statements(ArchiveKind kind) {
    std::vector<std::string> all;
    for (const auto& src : embedded_sql_sources()) {
        bool layout = src.name == "schema.sql";
        bool typologies = src.name.find("typolog") != std::string::npos;
        if (!layout && !typologies && kind != ArchiveKind::Standard) continue;
        auto st = split_statements(src.text);
        all.insert(all.end(), st.begin(), st.end());
    }
    return all;
}

void run_statements(IConnection& conn, const std::vector<std::string>& statements) {
    conn.beginTrans();
    try {
        for (const auto& s : statements) conn.execute(s);
        conn.commitTrans();
    } catch (...) {
        try {
            conn.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

InitOutcome create_file_archive(const std::string& path, ArchiveKind kind) {
    InitOutcome r{path, false};
    if (fs::exists(path)) return r;
    auto tmp = path + ".building-" + std::to_string(::getpid());
    fs::remove(tmp);
    try {
        auto conn = db::open_sqlite(tmp, true);
        run_statements(*conn, archive_statements(kind));
        conn->close();
        // Hard link then unlink: never replaces an archive that appeared meanwhile.
        fs::create_hard_link(tmp, path);
        fs::remove(tmp);
    } catch (...) {
        fs::remove(tmp);
        throw;
    }
    r.created = true;
    return r;
}

InitOutcome create_server_archive(const ArchiveSettings& s, const std::string& databaseName, ArchiveKind kind) {
    db::ServerTarget t{s.server, "postgres", s.user, s.password, s.authenticationMethod == 2};
    std::string name = s.databasePrefix + databaseName;
    InitOutcome r{"server " + s.server + ", database " + name, false};
    {
        auto admin = db::open_postgres(t);
        auto rs = admin->open("SELECT 1 FROM pg_database WHERE datname = ?", {name}, CursorType::Static);
        if (rs->eof()) admin->execute("CREATE DATABASE " + db::quote_identifier(name));
    }
    t.database = name;
    auto conn = db::open_postgres(t);
    if (conn->hasTable("Tbl_Lamiere")) return r;
    run_statements(*conn, archive_statements(kind));
    r.created = true;
    return r;
}

std::vector<InitOutcome> init_data_directory(const std::string& dataPath, const ArchiveSettings& standard,
                                             const ArchiveSettings& customer) {
    fs::create_directories(dataPath);
    for (const char* sub : {"Lamiere", "Lamiere/Stampe", "LamiereMacro", "shellMacro"})
        fs::create_directories(fs::path(dataPath) / sub);
    // The delivered report templates, unless the directory has its own (a user may have edited them).
    for (const auto& t : embedded_report_templates()) {
        const fs::path file = fs::path(dataPath) / "Lamiere" / "Stampe" / t.name;
        if (fs::exists(file)) continue;
        std::ofstream out(file, std::ios::binary);
        out << t.text;
        if (!out.flush()) throw std::runtime_error("Cannot write " + file.string());
    }
    std::vector<InitOutcome> out;
    auto one = [&](const ArchiveSettings& s, const char* file, const char* db, ArchiveKind kind) {
        if (s.mode == 2) out.push_back(create_server_archive(s, db, kind));
        else out.push_back(create_file_archive((fs::path(dataPath) / file).string(), kind));
    };
    one(standard, "Standard_Lamiere.mdb", "Standard_Lamiere", ArchiveKind::Standard);
    one(customer, "Custom_Lamiere.mdb", "Custom_Lamiere", ArchiveKind::Customer);
    return out;
}

}  // namespace lamiere::host
