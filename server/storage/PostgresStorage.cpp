// Storage on PostgreSQL through libpq: a pool of connections per service
// process (opened as the load needs them, up to its size), so the handlers of
// several requests talk to the database at once. Several processes may share
// the database: the unique key on (stream, seq) and ON CONFLICT DO NOTHING keep
// an event stored once however many services receive it.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include <algorithm>
#include <cstdlib>

#include "app/ServiceLog.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "STORE";

// Every statement is IF NOT EXISTS, so the script can run at each start; a changed column here
// does not reach a table that already exists. Remainders 0 to 7 of modulus 8 cover every hash, so
// each stream has exactly one partition. The unique key has to contain the partition column, which
// (stream, seq) does. The relkind test is 'p' only for a partitioned table; on a plain one the
// loop is skipped, as adding partitions would fail.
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
-- Split by stream into 8 tables: concurrent batches (each one install's)
-- mostly land in different ones, instead of all queueing for the one lock
-- that grows a table's file. (A database made before keeps its single table.)
CREATE TABLE IF NOT EXISTS analytics_events (
    stream TEXT COLLATE "C" NOT NULL,  -- byte order: the export pages through the key's own index
    seq BIGINT NOT NULL,
    package_id TEXT NOT NULL,
    name TEXT NOT NULL,
    event_time TEXT NOT NULL,
    params TEXT NOT NULL,
    received_at TEXT NOT NULL,
    PRIMARY KEY (stream, seq)
) PARTITION BY HASH (stream);
DO $parts$
BEGIN
    IF (SELECT relkind FROM pg_class WHERE oid = 'analytics_events'::regclass) = 'p' THEN
        FOR i IN 0..7 LOOP
            EXECUTE format('CREATE TABLE IF NOT EXISTS analytics_events_%s PARTITION OF analytics_events '
                           'FOR VALUES WITH (MODULUS 8, REMAINDER %s)', i, i);
        END LOOP;
    END IF;
END
$parts$;
CREATE TABLE IF NOT EXISTS analytics_streams (
    stream TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    created_at TEXT NOT NULL
);
)sql";

// Two services creating the tables at the same moment can still collide inside
// CREATE TABLE IF NOT EXISTS; a transaction-scoped advisory lock serialises them.
constexpr std::int64_t kSchemaLockKey = 0x62764c5356434531;  // "bvLSVCE1"

// Lets Result free a PGresult on each return path; PQclear accepts null.
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

// Opens one connection; null (logged, without the connection string: it may
// hold a password) when the server cannot be reached.
PGconn* Connect(const std::string& connection) {
    // Blocks until the attempt ends. libpq returns an object even for a failed attempt, and null
    // only when memory runs out, so a failed connection still has to be passed to PQfinish.
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // Copied into a string because the message belongs to the connection, which is freed a few
        // lines below.
        std::string why = conn ? PQerrorMessage(conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "cannot connect to PostgreSQL: " + why);
        PQfinish(conn);
        return nullptr;
    }
    // Notices ("relation already exists, skipping") are not events worth a line.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return conn;
}

// Each operation borrows a connection through a Lease, and that connection serves one thread until
// the Lease ends. The mutex covers only the bookkeeping (idle_, prepared_, open_) and is released
// before connecting, resetting, preparing or querying, so a slow server does not block the threads
// that merely return a connection.
class PostgresStorage final : public Storage {
public:
    // Takes ownership of `first`, which must already be open. It counts towards the limit, so a
    // pool size of 0 is raised to 1.
    PostgresStorage(std::string connection, PGconn* first, std::size_t poolSize)
        : connection_(std::move(connection)), size_(std::max<std::size_t>(1, poolSize)) {
        idle_.push_back(first);
        open_ = 1;
    }
    // Closes only the connections lying in idle_, so no call may still hold a Lease when the
    // storage is destroyed.
    ~PostgresStorage() override {
        for (PGconn* c : idle_) PQfinish(c);
    }

    std::string_view Kind() const override { return "postgresql"; }

    // Creates the tables in one transaction. A single Lease spans it all, because BEGIN, the lock,
    // the schema and COMMIT must reach the same session.
    bool SetUp() {
        Lease c(*this);
        if (!c) return false;
        if (!Command(c, "BEGIN")) return false;
        const std::string key = std::to_string(kSchemaLockKey);
        // The lock comes first and the schema runs only if it was obtained. The function returns
        // one void row, hence PGRES_TUPLES_OK. The lock has no unlock call: it ends with the
        // transaction, at COMMIT or ROLLBACK.
        if (!Query(c, "SELECT pg_advisory_xact_lock($1::bigint)", {key}, PGRES_TUPLES_OK) || !Command(c, kSchema)) {
            // Without this the connection would go back to the pool inside an aborted transaction,
            // where the server refuses further queries.
            Command(c, "ROLLBACK");
            return false;
        }
        return Command(c, "COMMIT");
    }

    bool AddFeedback(const FeedbackEntry& e) override {
        Lease c(*this);
        if (!c) return false;
        // `star` and `now` are locals of the whole method because `values` keeps bare pointers
        // into them until PQexecParams returns.
        const std::string star = e.star ? std::to_string(*e.star) : std::string();
        // Built by hand instead of through Exec, whose string list cannot express NULL: a null
        // pointer here stores NULL for a missing star. The order must follow $1 to $7.
        const char* values[] = {e.receivedAt.empty() ? nullptr : e.receivedAt.c_str(), e.kind.c_str(),
                                e.packageId.c_str(), e.deviceId.c_str(), e.version.c_str(),
                                e.star ? star.c_str() : nullptr, e.message.c_str()};
        const std::string now = UtcNowText();
        if (!values[0]) values[0] = now.c_str();
        Result r(PQexecParams(c,
                              "INSERT INTO feedback (received_at, kind, package_id, device_id, version, star, message) "
                              "VALUES ($1, $2, $3, $4, $5, $6::integer, $7)",
                              7, nullptr, values, nullptr, nullptr, 0));
        return Check(c, r.get(), PGRES_COMMAND_OK, "store feedback");
    }

    std::vector<FeedbackEntry> ListFeedback(std::size_t limit) override {
        std::vector<FeedbackEntry> out;
        Lease c(*this);
        if (!c) return out;
        const std::string n = std::to_string(limit);
        // Ids come from a sequence, so descending id lists the latest inserted first. The limit
        // travels as text and is cast to bigint by the server.
        Result r = Exec(c, "SELECT id, received_at, kind, package_id, device_id, version, star, message "
                           "FROM feedback ORDER BY id DESC LIMIT $1::bigint",
                        {n});
        if (!Check(c, r.get(), PGRES_TUPLES_OK, "list feedback")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            FeedbackEntry e;
            e.id = std::stoll(PQgetvalue(r.get(), i, 0));
            e.receivedAt = PQgetvalue(r.get(), i, 1);
            e.kind = PQgetvalue(r.get(), i, 2);
            e.packageId = PQgetvalue(r.get(), i, 3);
            e.deviceId = PQgetvalue(r.get(), i, 4);
            e.version = PQgetvalue(r.get(), i, 5);
            // PQgetvalue gives an empty string for NULL, on which std::stoi would throw, so the
            // null test has to come first.
            if (!PQgetisnull(r.get(), i, 6)) e.star = std::stoi(PQgetvalue(r.get(), i, 6));
            e.message = PQgetvalue(r.get(), i, 7);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<BatchResult> AddAnalytics(const std::vector<AnalyticsEvent>& events) override {
        Lease c(*this);
        if (!c) return std::nullopt;
        BatchResult result;
        // An empty batch succeeds without a query, though it still needs a connection: with none
        // available the answer is nullopt.
        if (events.empty()) return result;
        // One statement for the whole batch (arrays unnested server-side):
        // one round trip instead of one per event.
        std::vector<std::string> streams, seqs, packages, names, times, params;
        // Builds one list per column. unnest pairs them by position, so each event must add
        // exactly one element to every list.
        for (const auto& e : events) {
            streams.push_back(e.stream);
            seqs.push_back(std::to_string(e.seq));
            packages.push_back(e.packageId);
            names.push_back(e.name);
            times.push_back(e.time);
            params.push_back(e.paramsJson);
        }
        // Prepared once per connection: planning an insert into the partitioned
        // table cost the database about as much as the insert itself.
        if (!Prepared(c, "bv_store_batch",
                      "INSERT INTO analytics_events (stream, seq, package_id, name, event_time, params, received_at) "
                      "SELECT s, q, p, n, t, a, $7 FROM unnest($1::text[], $2::bigint[], $3::text[], $4::text[], "
                      "$5::text[], $6::text[]) AS u(s, q, p, n, t, a) ON CONFLICT (stream, seq) DO NOTHING"))
            return std::nullopt;
        // The order must match $1 to $7 of the prepared statement. The receive time is a single
        // value, so all rows of a batch share it.
        const std::vector<std::string> values = {ArrayLiteral(streams), ArrayLiteral(seqs), ArrayLiteral(packages),
                                                 ArrayLiteral(names), ArrayLiteral(times), ArrayLiteral(params),
                                                 UtcNowText()};
        std::vector<const char*> pointers;
        // The pointers refer into `values`, which must stay unchanged until the statement has run.
        for (const auto& v : values) pointers.push_back(v.c_str());
        Result r(PQexecPrepared(c, "bv_store_batch", static_cast<int>(pointers.size()), pointers.data(), nullptr, nullptr, 0));
        if (!Check(c, r.get(), PGRES_COMMAND_OK, "store analytics batch")) return std::nullopt;
        // The server reports only the rows really inserted; those skipped by ON CONFLICT are the
        // duplicates, including an event repeated within the batch. For 5 events of which 2 were
        // stored before, it reports "3": accepted 3, duplicates 2.
        result.accepted = std::atoi(PQcmdTuples(r.get()));
        result.duplicates = static_cast<int>(events.size()) - result.accepted;
        return result;
    }

    std::vector<AnalyticsEvent> ListAnalytics() override {
        std::vector<AnalyticsEvent> out;
        std::string stream;
        std::int64_t seq = -1;
        for (;;) {
            // The last row of each page is the cursor for the next, and it must be read before the
            // events are moved out. 12000 events take pages of 5000, 5000 and 2000, then an empty
            // one that ends the loop.
            auto page = ListAnalyticsPage(stream, seq, 5000);
            if (!page || page->empty()) return out;
            stream = page->back().stream;
            seq = page->back().seq;
            for (auto& e : *page) out.push_back(std::move(e));
        }
    }

    std::optional<std::vector<AnalyticsEvent>> ListAnalyticsPage(const std::string& afterStream, std::int64_t afterSeq,
                                                                 std::size_t limit) override {
        Lease c(*this);
        if (!c) return std::nullopt;
        // The row comparison continues strictly after the cursor: after ("a", 5) come ("a", 6) and
        // ("b", 0), but not ("a", 5) again. Unlike OFFSET, it skips and repeats nothing when rows
        // are inserted before the cursor between two pages. WHERE and ORDER BY must use the same
        // collation.
        std::vector<AnalyticsEvent> out;
        // COLLATE "C": byte order, the same as SQLite's, whatever the database's locale.
        Result r = Exec(c,
                        "SELECT stream, seq, package_id, name, event_time, params FROM analytics_events "
                        "WHERE (stream COLLATE \"C\", seq) > ($1 COLLATE \"C\", $2::bigint) "
                        "ORDER BY stream COLLATE \"C\", seq LIMIT $3::bigint",
                        {afterStream, std::to_string(afterSeq), std::to_string(limit)});
        if (!Check(c, r.get(), PGRES_TUPLES_OK, "list analytics")) return std::nullopt;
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

    // -1 means the count could not be read, which keeps a failure apart from an empty table's 0.
    std::int64_t CountAnalytics() override {
        Lease c(*this);
        if (!c) return -1;
        Result r = Exec(c, "SELECT COUNT(*) FROM analytics_events", {});
        if (!Check(c, r.get(), PGRES_TUPLES_OK, "count analytics") || PQntuples(r.get()) != 1) return -1;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }

    // Inserts first and looks afterwards, so that of several services claiming one stream at once
    // a single one gets Bound; the others then compare their hash with the stored one. An empty
    // hash never binds: it yields Open for an unclaimed stream and Mismatch for a claimed one.
    StreamClaim ClaimStream(const std::string& stream, const std::string& secretHash) override {
        Lease c(*this);
        if (!c) return StreamClaim::Unavailable;
        if (!secretHash.empty()) {
            Result r = Exec(c,
                            "INSERT INTO analytics_streams (stream, secret_hash, created_at) VALUES ($1, $2, $3) "
                            "ON CONFLICT (stream) DO NOTHING",
                            {stream, secretHash, UtcNowText()});
            if (!Check(c, r.get(), PGRES_COMMAND_OK, "claim a stream")) return StreamClaim::Unavailable;
            // The count is "1" when this call created the row and "0" when the stream was already
            // claimed.
            if (std::string_view(PQcmdTuples(r.get())) == "1") return StreamClaim::Bound;
        }
        Result r = Exec(c, "SELECT secret_hash FROM analytics_streams WHERE stream = $1", {stream});
        if (!Check(c, r.get(), PGRES_TUPLES_OK, "look up a stream")) return StreamClaim::Unavailable;
        if (PQntuples(r.get()) == 0) return StreamClaim::Open;
        return !secretHash.empty() && secretHash == PQgetvalue(r.get(), 0, 0) ? StreamClaim::Matches
                                                                              : StreamClaim::Mismatch;
    }

private:
    // One connection of the pool for the length of a call; given back after.
    class Lease {
    public:
        // May wait up to 10 s in Take and may end up empty, so each user tests the lease before
        // using it.
        explicit Lease(PostgresStorage& owner) : owner_(owner), conn_(owner.Take()) {}
        ~Lease() {
            if (conn_) owner_.Give(conn_);
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        explicit operator bool() const { return conn_ != nullptr; }
        // Lets a lease be passed straight to libpq and the helpers. Ownership stays with the pool,
        // so the pointer must not be closed or kept beyond the lease.
        operator PGconn*() const { return conn_; }

    private:
        PostgresStorage& owner_;
        PGconn* conn_;
    };

    // Prefers an idle connection, then opens a new one below the limit, and otherwise waits for
    // Give. The loop starts over after each wake-up, since another thread may have taken the
    // returned connection first.
    PGconn* Take() {
        std::unique_lock lock(mutex_);
        // Fixed once outside the loop, so repeated wake-ups do not extend the 10 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (!idle_.empty()) {
                PGconn* c = idle_.back();
                idle_.pop_back();
                lock.unlock();
                // A connection dropped by a database restart is opened again: the
                // request that met the drop fails (and is retried by its sender).
                if (PQstatus(c) != CONNECTION_OK) {
                    LogWarning(kTag, "postgresql: connection lost; reconnecting");
                    PQreset(c);
                    std::lock_guard again(mutex_);
                    prepared_.erase(c);  // a new session: its statements are gone
                }
                return c;
            }
            if (open_ < size_) {
                // The slot is reserved before the mutex is released. With a size of 4 and 3 open,
                // one thread raises the count to 4 and connects; a second one arriving meanwhile
                // sees 4 and waits instead of opening a fifth.
                ++open_;
                lock.unlock();
                if (PGconn* c = Connect(connection_)) return c;
                lock.lock();
                // The attempt failed, so its slot is given back for a later call to try again.
                --open_;
                return nullptr;
            }
            // The second condition matters when a connection comes back just as the time runs out:
            // the loop then takes it instead of failing.
            if (freed_.wait_until(lock, until) == std::cv_status::timeout && idle_.empty()) {
                LogError(kTag, "postgresql: every pooled connection stayed busy for 10 s");
                return nullptr;
            }
        }
    }
    // Accepts a broken connection too; its state is tested when Take hands it out next.
    void Give(PGconn* c) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(c);
        }
        freed_.notify_one();
    }

    // Prepares `sql` as `name` on this connection unless it already is.
    bool Prepared(PGconn* c, const char* name, const char* sql) {
        {
            // The mutex is not held across PQprepare. No other thread can prepare on `c` in
            // between, because the caller holds its lease. The set records connections, not names,
            // so it can track just one statement.
            std::lock_guard lock(mutex_);
            if (prepared_.count(c)) return true;
        }
        Result r(PQprepare(c, name, sql, 0, nullptr));
        if (!Check(c, r.get(), PGRES_COMMAND_OK, "prepare the batch insert")) return false;
        std::lock_guard lock(mutex_);
        prepared_.insert(c);
        return true;
    }

    // A PostgreSQL array literal of text values, each quoted and escaped.
    static std::string ArrayLiteral(const std::vector<std::string>& values) {
        // The values a and b"c become {"a","b\"c"}; no values give {}. Since each element is
        // quoted, commas, braces and the word NULL inside a value stay plain text.
        std::string out = "{";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out += ',';
            out += '"';
            for (char ch : values[i]) {
                if (ch == '"' || ch == '\\') out += '\\';
                out += ch;
            }
            out += '"';
        }
        out += '}';
        return out;
    }

    // Every value goes as a parameter, never into the query text.
    static Result Exec(PGconn* c, const char* sql, const std::vector<std::string>& params) {
        // Holds pointers into `params`, which must outlive the call. Parameter types are left to
        // the server, and the final 0 asks for results as text, which is why callers convert
        // numbers with std::stoll.
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }
    static bool Query(PGconn* c, const char* sql, const std::vector<std::string>& params, ExecStatusType wanted) {
        Result r = Exec(c, sql, params);
        return Check(c, r.get(), wanted, sql);
    }
    // Fixed statements without values (transaction control, the schema).
    static bool Command(PGconn* c, const char* sql) {
        // PQexec accepts several statements in one string, which the schema needs, and
        // PQexecParams does not. It stops at the first one that fails and returns that error.
        Result r(PQexec(c, sql));
        return Check(c, r.get(), PGRES_COMMAND_OK, sql);
    }
    static bool Check(PGconn* c, PGresult* r, ExecStatusType wanted, std::string_view what) {
        if (r && PQresultStatus(r) == wanted) return true;
        // There is no result object when libpq could not send the command or ran out of memory;
        // the reason is then found on the connection.
        std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(c);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        // `what` can be a whole SQL text such as the schema, so the log gets at most its first 60
        // characters.
        std::string shortWhat(what.substr(0, 60));
        LogError(kTag, "postgresql: " + shortWhat + ": " + why);
        return false;
    }

    const std::string connection_;
    const std::size_t size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    // Connections not on lease. A leased one is held only by its Lease.
    std::vector<PGconn*> idle_;
    std::set<PGconn*> prepared_;  // connections whose session holds the batch insert
    // Counts idle and leased connections and those being opened; never above size_.
    std::size_t open_ = 0;
};

}  // namespace

// Opens the first connection and creates the tables at once, so an unreachable server or a refused
// schema shows as null here and not at the first request. If SetUp fails, destroying the storage
// closes the connection.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& connection, std::size_t poolSize) {
    PGconn* conn = Connect(connection);
    if (!conn) return nullptr;
    auto storage = std::make_unique<PostgresStorage>(connection, conn, poolSize);
    if (!storage->SetUp()) return nullptr;
    return storage;
}

}  // namespace bv::service
