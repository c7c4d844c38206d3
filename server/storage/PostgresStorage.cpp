// Storage on PostgreSQL through libpq: one connection per service process,
// guarded by a mutex. Several processes may share the database: the unique key
// on (stream, seq) and ON CONFLICT DO NOTHING keep an event stored once however
// many services receive it.
#include <libpq-fe.h>

#include <mutex>

#include "app/ServiceLog.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "STORE";

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS feedback (
    id BIGSERIAL PRIMARY KEY,
    received_at TEXT NOT NULL,
    kind TEXT NOT NULL,
    package_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    version TEXT NOT NULL,
    star INTEGER,
    message TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS analytics_events (
    stream TEXT NOT NULL,
    seq BIGINT NOT NULL,
    package_id TEXT NOT NULL,
    name TEXT NOT NULL,
    event_time TEXT NOT NULL,
    params TEXT NOT NULL,
    received_at TEXT NOT NULL,
    PRIMARY KEY (stream, seq)
);
)sql";

// Two services creating the tables at the same moment can still collide inside
// CREATE TABLE IF NOT EXISTS; a transaction-scoped advisory lock serialises them.
constexpr std::int64_t kSchemaLockKey = 0x62764c5356434531;  // "bvLSVCE1"

struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

class PostgresStorage final : public Storage {
public:
    explicit PostgresStorage(PGconn* conn) : conn_(conn) {}
    ~PostgresStorage() override { PQfinish(conn_); }

    std::string_view Kind() const override { return "postgresql"; }

    bool SetUp() {
        std::lock_guard lock(mutex_);
        if (!Command("BEGIN")) return false;
        const std::string key = std::to_string(kSchemaLockKey);
        if (!Query("SELECT pg_advisory_xact_lock($1::bigint)", {key}, PGRES_TUPLES_OK) || !Command(kSchema)) {
            Command("ROLLBACK");
            return false;
        }
        return Command("COMMIT");
    }

    bool AddFeedback(const FeedbackEntry& e) override {
        std::lock_guard lock(mutex_);
        Reconnect();
        const std::string star = e.star ? std::to_string(*e.star) : std::string();
        const char* values[] = {e.receivedAt.empty() ? nullptr : e.receivedAt.c_str(), e.kind.c_str(),
                                e.packageId.c_str(), e.deviceId.c_str(), e.version.c_str(),
                                e.star ? star.c_str() : nullptr, e.message.c_str()};
        const std::string now = UtcNowText();
        if (!values[0]) values[0] = now.c_str();
        Result r(PQexecParams(conn_,
                              "INSERT INTO feedback (received_at, kind, package_id, device_id, version, star, message) "
                              "VALUES ($1, $2, $3, $4, $5, $6::integer, $7)",
                              7, nullptr, values, nullptr, nullptr, 0));
        return Check(r.get(), PGRES_COMMAND_OK, "store feedback");
    }

    std::vector<FeedbackEntry> ListFeedback(std::size_t limit) override {
        std::lock_guard lock(mutex_);
        Reconnect();
        std::vector<FeedbackEntry> out;
        const std::string n = std::to_string(limit);
        Result r = Exec("SELECT id, received_at, kind, package_id, device_id, version, star, message "
                        "FROM feedback ORDER BY id DESC LIMIT $1::bigint",
                        {n});
        if (!Check(r.get(), PGRES_TUPLES_OK, "list feedback")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            FeedbackEntry e;
            e.id = std::stoll(PQgetvalue(r.get(), i, 0));
            e.receivedAt = PQgetvalue(r.get(), i, 1);
            e.kind = PQgetvalue(r.get(), i, 2);
            e.packageId = PQgetvalue(r.get(), i, 3);
            e.deviceId = PQgetvalue(r.get(), i, 4);
            e.version = PQgetvalue(r.get(), i, 5);
            if (!PQgetisnull(r.get(), i, 6)) e.star = std::stoi(PQgetvalue(r.get(), i, 6));
            e.message = PQgetvalue(r.get(), i, 7);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<BatchResult> AddAnalytics(const std::vector<AnalyticsEvent>& events) override {
        std::lock_guard lock(mutex_);
        Reconnect();
        if (!Command("BEGIN")) return std::nullopt;
        BatchResult result;
        const std::string now = UtcNowText();
        for (const auto& e : events) {
            Result r = Exec("INSERT INTO analytics_events (stream, seq, package_id, name, event_time, params, "
                            "received_at) VALUES ($1, $2::bigint, $3, $4, $5, $6, $7) "
                            "ON CONFLICT (stream, seq) DO NOTHING",
                            {e.stream, std::to_string(e.seq), e.packageId, e.name, e.time, e.paramsJson, now});
            if (!Check(r.get(), PGRES_COMMAND_OK, "store analytics event")) {
                Command("ROLLBACK");
                return std::nullopt;
            }
            if (std::string_view(PQcmdTuples(r.get())) == "1") ++result.accepted; else ++result.duplicates;
        }
        if (!Command("COMMIT")) return std::nullopt;
        return result;
    }

    std::vector<AnalyticsEvent> ListAnalytics() override {
        std::lock_guard lock(mutex_);
        Reconnect();
        std::vector<AnalyticsEvent> out;
        Result r = Exec("SELECT stream, seq, package_id, name, event_time, params FROM analytics_events "
                        "ORDER BY stream, seq",
                        {});
        if (!Check(r.get(), PGRES_TUPLES_OK, "list analytics")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            AnalyticsEvent e;
            e.stream = PQgetvalue(r.get(), i, 0);
            e.seq = std::stoll(PQgetvalue(r.get(), i, 1));
            e.packageId = PQgetvalue(r.get(), i, 2);
            e.name = PQgetvalue(r.get(), i, 3);
            e.time = PQgetvalue(r.get(), i, 4);
            e.paramsJson = PQgetvalue(r.get(), i, 5);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::int64_t CountAnalytics() override {
        std::lock_guard lock(mutex_);
        Reconnect();
        Result r = Exec("SELECT COUNT(*) FROM analytics_events", {});
        if (!Check(r.get(), PGRES_TUPLES_OK, "count analytics") || PQntuples(r.get()) != 1) return -1;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }

private:
    // Every value goes as a parameter, never into the query text.
    Result Exec(const char* sql, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0));
    }
    bool Query(const char* sql, const std::vector<std::string>& params, ExecStatusType wanted) {
        Result r = Exec(sql, params);
        return Check(r.get(), wanted, sql);
    }
    // Fixed statements without values (transaction control, the schema).
    bool Command(const char* sql) {
        Result r(PQexec(conn_, sql));
        return Check(r.get(), PGRES_COMMAND_OK, sql);
    }
    // A connection dropped by a database restart is opened again at the next
    // call: the request that met the drop fails (and is retried by its sender).
    void Reconnect() {
        if (PQstatus(conn_) == CONNECTION_OK) return;
        LogWarning(kTag, "postgresql: connection lost; reconnecting");
        PQreset(conn_);
    }
    bool Check(PGresult* r, ExecStatusType wanted, std::string_view what) {
        if (r && PQresultStatus(r) == wanted) return true;
        std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        std::string shortWhat(what.substr(0, 60));
        LogError(kTag, "postgresql: " + shortWhat + ": " + why);
        return false;
    }

    PGconn* conn_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& connection) {
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // The connection string may hold a password: name the server, never the string.
        std::string why = conn ? PQerrorMessage(conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "cannot connect to PostgreSQL: " + why);
        PQfinish(conn);
        return nullptr;
    }
    // Notices ("relation already exists, skipping") are not events worth a line.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    auto storage = std::make_unique<PostgresStorage>(conn);
    if (!storage->SetUp()) return nullptr;
    return storage;
}

}  // namespace bv::service
