#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "host/db/backend.h"
#include "host/db/connections.h"
#include "host/db/sql_text.h"

namespace lamiere::db {

namespace {

// Type oids of the built-in types we convert (pg_type.h).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

std::string conninfo_value(const std::string& v) {
    std::string r = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') r += '\\';
        r += c;
    }
    return r + "'";
}

class PgConnection final : public IConnection, public Backend {
public:
    explicit PgConnection(const ServerTarget& t) {
        std::string host = t.host, port;
        auto colon = host.rfind(':');
        if (colon != std::string::npos && colon + 1 < host.size() &&
            host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        std::string ci = "connect_timeout=10 host=" + conninfo_value(host) + " dbname=" + conninfo_value(t.database);
        if (!port.empty()) ci += " port=" + conninfo_value(port);
        // Without a password (integrated) the server still learns which user is asking; only
        // the password is left out.
        if (!t.user.empty()) ci += " user=" + conninfo_value(t.user);
        if (!t.integrated && !t.password.empty()) ci += " password=" + conninfo_value(t.password);
        conn_ = PQconnectdb(ci.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The server's text names neither the password nor the connection string.
            std::string msg = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
            throw DatabaseError("Could not open the server archive '" + t.database + "': " + msg,
                                DatabaseProblem::Unreachable);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        exec("SET client_min_messages = warning", {});
    }
    ~PgConnection() override { close(); }

    Engine engine() const override { return Engine::PostgreSQL; }
    bool isOpen() const override { return conn_ != nullptr; }
    void close() override {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
    }

    long execute(const std::string& sql, const Args& params) override { return exec(strip_brackets(sql), params); }

    std::unique_ptr<IRecordset> open(const std::string& sql, const Args& params, CursorType cursor) override {
        return std::make_unique<BufferedRecordset>(*this, strip_brackets(sql), params, cursor);
    }

    void beginTrans() override { exec("BEGIN", {}); }
    void commitTrans() override { exec("COMMIT", {}); }
    void rollbackTrans() override { exec("ROLLBACK", {}); }

    bool hasTable(const std::string& name) override {
        auto r = all("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                       "AND lower(table_name) = lower(?)", {name});
        return !r.empty();
    }

    std::string columnType(const std::string& table, const std::string& column) override {
        auto r = all("SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
                       "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)", {table, column});
        return r.empty() ? std::string() : to_upper(r[0][0].toString());
    }

private:
    struct Result {
        PGresult* r = nullptr;
        ~Result() { PQclear(r); }
    };

    void run(Result& res, const std::string& sql, const Args& params) {
        if (!conn_) throw DatabaseError("Operation is not allowed when the object is closed");
        std::vector<std::string> text(params.size());
        std::vector<const char*> values(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Variant& v = params[i];
            if (v.isNull() || v.isEmpty()) values[i] = nullptr;
            else if (v.isBool()) values[i] = v.toBool() ? "1" : "0";
            else if (v.isObject()) throw DatabaseError("An object cannot be stored in an archive column");
            else if (const std::string* s = v.stringIf()) {
                values[i] = s->c_str();
            } else {
                text[i] = v.toString();
                values[i] = text[i].c_str();
            }
        }
        std::string pgsql = numbered_placeholders(sql);
        res.r = PQexecParams(conn_, pgsql.c_str(), static_cast<int>(params.size()), nullptr,
                             values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
        auto st = PQresultStatus(res.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::string msg = PQresultErrorMessage(res.r);
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
            throw DatabaseError(msg + " [" + sql.substr(0, 200) + "]");
        }
    }

    static void readValue(PGresult* r, int row, int col, Variant& out) {
        if (PQgetisnull(r, row, col)) {
            out.assignNull();
            return;
        }
        const char* s = PQgetvalue(r, row, col);
        switch (PQftype(r, col)) {
            case kBool: out.assignBool(s[0] == 't'); return;
            case kInt2:
            case kInt4: out.assignInt(static_cast<std::int32_t>(std::strtol(s, nullptr, 10))); return;
            case kInt8: {
                long long v = std::strtoll(s, nullptr, 10);
                if (v >= INT32_MIN && v <= INT32_MAX) out.assignInt(static_cast<std::int32_t>(v));
                else out.assignDouble(static_cast<double>(v));
                return;
            }
            case kFloat4:
            case kFloat8:
            case kNumeric: {
                // The server writes numbers with a point whatever our locale says.
                double d = 0;
                std::from_chars(s, s + PQgetlength(r, row, col), d);
                out.assignDouble(d);
                return;
            }
            default: out.assignText(s, static_cast<std::size_t>(PQgetlength(r, row, col)));
        }
    }

    // The server sends the whole result at once; the cursor walks it.
    class Cursor final : public RowCursor {
    public:
        explicit Cursor(PGresult* r) : r_(r) {
            for (int c = 0; c < PQnfields(r_); ++c) columns_.emplace_back(PQfname(r_, c));
        }
        ~Cursor() override { PQclear(r_); }
        const std::vector<std::string>& columns() const override { return columns_; }
        bool next(std::vector<Variant>& row) override {
            if (i_ >= PQntuples(r_)) return false;
            row.resize(columns_.size());
            for (std::size_t c = 0; c < columns_.size(); ++c) readValue(r_, i_, static_cast<int>(c), row[c]);
            ++i_;
            return true;
        }

    private:
        PGresult* r_;
        std::vector<std::string> columns_;
        int i_ = 0;
    };

    std::unique_ptr<RowCursor> query(const std::string& sql, const Args& params) override {
        Result res;
        run(res, sql, params);
        auto c = std::make_unique<Cursor>(res.r);
        res.r = nullptr;
        return c;
    }


    long exec(const std::string& sql, const Args& params) override {
        Result res;
        run(res, sql, params);
        const char* n = PQcmdTuples(res.r);
        if (sql.find_first_not_of(" \t\r\n") != std::string::npos) {
            auto head = to_upper(sql.substr(sql.find_first_not_of(" \t\r\n"), 5));
            if (head == "ALTER" || head.rfind("DROP", 0) == 0 || head == "CREAT") pkCache_.clear();
        }
        return n && *n ? std::strtol(n, nullptr, 10) : 0;
    }

    std::vector<std::string> primaryKey(const std::string& table) override {
        auto key = to_lower(table);
        auto it = pkCache_.find(key);
        if (it != pkCache_.end()) return it->second;
        auto r = all("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = current_schema() "
                       "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = ANY(i.indkey) "
                       "WHERE i.indisprimary AND c.relname = lower(?) ORDER BY a.attnum", {table});
        std::vector<std::string> cols;
        for (auto& row : r) cols.push_back(to_lower(row[0].toString()));
        pkCache_[key] = cols;
        return cols;
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::vector<std::string>> pkCache_;
};

}  // namespace

}  // namespace lamiere::db

// The entry point the host finds in this library when it first opens a server archive.
extern "C" __attribute__((visibility("default"))) lamiere::ConnectionPtr lamiere_pg_open(
    const lamiere::db::ServerTarget& target) {
    return std::make_shared<lamiere::db::PgConnection>(target);
}

namespace lamiere::db {

}  // namespace lamiere::db
