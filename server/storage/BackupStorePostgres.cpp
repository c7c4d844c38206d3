// The backup store's SQL on PostgreSQL: one connection per service process;
// several processes share the database, so the store locks the rows it
// changes (SELECT ... FOR UPDATE) and the schema is made under an advisory lock.
#include <libpq-fe.h>

#include "app/ServiceLog.h"
#include "storage/BackupStore.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "BACKUP";
constexpr const char* kSchemaLockKey = "7094228031266919733";  // the backup tables' own

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
    ~PostgresConnection() override { PQfinish(conn_); }

    std::string_view Kind() const override { return "postgresql"; }
    bool Begin() override {
        if (PQstatus(conn_) != CONNECTION_OK) {
            LogWarning(kTag, "postgresql: connection lost; reconnecting");
            PQreset(conn_);
        }
        return Command("BEGIN");
    }
    bool Commit() override { return Command("COMMIT"); }
    void Rollback() override { Command("ROLLBACK"); }
    std::string_view LockRows() const override { return " FOR UPDATE"; }
    std::int64_t Changes() override { return changes_; }

    std::optional<std::vector<SqlRow>> Query(const std::string& sql, const SqlParams& params) override {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
        // Two services making the tables at once would collide inside CREATE
        // TABLE IF NOT EXISTS: the first schema statement takes a lock for the transaction.
        if (sql.rfind("CREATE TABLE", 0) == 0 && !schemaLocked_) {
            const char* key[] = {kSchemaLockKey};
            PGresult* lock = PQexecParams(conn_, "SELECT pg_advisory_xact_lock($1::bigint)", 1, nullptr, key, nullptr, nullptr, 0);
            PQclear(lock);
            schemaLocked_ = true;
        }
        PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            LogError(kTag, "postgresql: " + sql.substr(0, 60) + ": " + why);
            PQclear(r);
            return std::nullopt;
        }
        std::vector<SqlRow> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            SqlRow row;
            for (int c = 0; c < PQnfields(r); ++c) {
                if (PQgetisnull(r, i, c)) row.emplace_back();
                else row.emplace_back(std::string(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c))));
            }
            rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(r);
        changes_ = tuples && *tuples ? std::stoll(tuples) : 0;
        PQclear(r);
        return rows;
    }

private:
    bool Command(const char* sql) {
        if (std::string_view(sql) == "COMMIT" || std::string_view(sql) == "ROLLBACK") schemaLocked_ = false;
        PGresult* r = PQexec(conn_, sql);
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) LogError(kTag, std::string("postgresql: ") + sql + ": " + (r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)));
        PQclear(r);
        return ok;
    }

    PGconn* conn_;
    std::int64_t changes_ = 0;
    bool schemaLocked_ = false;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenBackupPostgres(const std::string& connection) {
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // The connection string may hold a password: never log it.
        std::string why = conn ? PQerrorMessage(conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "cannot connect to PostgreSQL: " + why);
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(conn);
}

}  // namespace bv::service
