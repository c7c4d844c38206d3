// Storage on SQLite: one connection, guarded by a mutex (the service's load is
// small; SQLite serialises writers anyway).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "app/ServiceLog.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "STORE";

// AUTOINCREMENT keeps ids from being reused, so a higher id is always a later entry. Text columns
// compare byte by byte by default, which gives streams the same order as COLLATE "C" does in
// PostgreSQL.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS feedback (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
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
    seq INTEGER NOT NULL,
    package_id TEXT NOT NULL,
    name TEXT NOT NULL,
    event_time TEXT NOT NULL,
    params TEXT NOT NULL,
    received_at TEXT NOT NULL,
    PRIMARY KEY (stream, seq)
);
CREATE TABLE IF NOT EXISTS analytics_streams (
    stream TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    created_at TEXT NOT NULL
);
)sql";

// A prepared statement that finalises itself.
class Statement {
public:
    // A failed prepare leaves the statement null; callers must test ok() before binding or
    // stepping. The reason stays readable through sqlite3_errmsg until the next call on the
    // connection.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers rely on it, as some pass a
    // temporary such as UtcNowText(). Bind indexes start at 1, column indexes at 0.
    void Text(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void Null(int index) { sqlite3_bind_null(stmt_, index); }
    int Step() { return sqlite3_step(stmt_); }
    // The reset has to come before new values: SQLite refuses to bind to a statement that has been
    // stepped and not reset.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::string ColumnText(int i) const {
        // The pointer belongs to SQLite and is valid only until the next step or reset, so the
        // text is copied. The length is asked for after the text, the order SQLite recommends.
        // NULL becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
    }
    std::int64_t ColumnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
    // Needed because ColumnInt returns 0 for NULL, which would look like a real value.
    bool ColumnNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Every method that touches the database holds mutex_ from start to end. The mutex is not
// recursive, so these methods must not call one another; the private helpers take no lock and rely
// on the caller's.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(sqlite3* db) : db_(db) {}
    // Owns the handle. sqlite3_close refuses while statements are unfinalised, so each Statement
    // has to stay local to its method.
    ~SqliteStorage() override { sqlite3_close(db_); }

    std::string_view Kind() const override { return "sqlite"; }

    bool AddFeedback(const FeedbackEntry& e) override {
        std::lock_guard lock(mutex_);
        Statement s(db_,
                    "INSERT INTO feedback (received_at, kind, package_id, device_id, version, star, message) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (!s.ok()) return Fail("prepare feedback insert");
        s.Text(1, e.receivedAt.empty() ? UtcNowText() : e.receivedAt);
        s.Text(2, e.kind);
        s.Text(3, e.packageId);
        s.Text(4, e.deviceId);
        s.Text(5, e.version);
        if (e.star) s.Int(6, *e.star); else s.Null(6);
        s.Text(7, e.message);
        // An INSERT returns no rows, so SQLITE_DONE is its only successful outcome.
        if (s.Step() != SQLITE_DONE) return Fail("store feedback");
        return true;
    }

    std::vector<FeedbackEntry> ListFeedback(std::size_t limit) override {
        std::lock_guard lock(mutex_);
        std::vector<FeedbackEntry> out;
        Statement s(db_,
                    "SELECT id, received_at, kind, package_id, device_id, version, star, message "
                    "FROM feedback ORDER BY id DESC LIMIT ?1");
        // Fail logs and its result is dropped by the comma operator; the value after the comma is
        // what the method returns. The other methods that do not return bool use the same form.
        if (!s.ok()) return Fail("prepare feedback list"), out;
        s.Int(1, static_cast<std::int64_t>(limit));
        while (s.Step() == SQLITE_ROW) {
            FeedbackEntry e;
            e.id = s.ColumnInt(0);
            e.receivedAt = s.ColumnText(1);
            e.kind = s.ColumnText(2);
            e.packageId = s.ColumnText(3);
            e.deviceId = s.ColumnText(4);
            e.version = s.ColumnText(5);
            if (!s.ColumnNull(6)) e.star = static_cast<int>(s.ColumnInt(6));
            e.message = s.ColumnText(7);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<BatchResult> AddAnalytics(const std::vector<AnalyticsEvent>& events) override {
        std::lock_guard lock(mutex_);
        // One transaction makes the batch all or nothing and costs one commit instead of one per
        // event. IMMEDIATE takes the write lock now, so waiting for another writer happens here
        // and not in the middle of the batch.
        if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
        BatchResult result;
        Statement s(db_,
                    "INSERT INTO analytics_events (stream, seq, package_id, name, event_time, params, received_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (stream, seq) DO NOTHING");
        if (!s.ok()) {
            // An open transaction would outlive this call, and the next BEGIN on the connection
            // would fail.
            Exec("ROLLBACK");
            return Fail("prepare analytics insert"), std::nullopt;
        }
        const std::string now = UtcNowText();
        for (const auto& e : events) {
            s.Text(1, e.stream);
            s.Int(2, e.seq);
            s.Text(3, e.packageId);
            s.Text(4, e.name);
            s.Text(5, e.time);
            s.Text(6, e.paramsJson);
            s.Text(7, now);
            if (s.Step() != SQLITE_DONE) {
                // Logged before the rollback, since sqlite3_errmsg describes the latest call on
                // the connection.
                Fail("store analytics event");
                Exec("ROLLBACK");
                return std::nullopt;
            }
            // Must be read right after the step, before another statement changes the count: 1 for
            // a stored event, 0 for one skipped by ON CONFLICT. A batch of 3 with one already
            // stored gives accepted 2, duplicates 1.
            if (sqlite3_changes(db_) > 0) ++result.accepted; else ++result.duplicates;
            // Makes the statement ready for the next event, so the SQL is parsed once per batch.
            // After the last event it also leaves nothing running when COMMIT comes.
            s.Reset();
        }
        if (!Exec("COMMIT")) {
            // A COMMIT that fails, for instance because the database is busy, can leave the
            // transaction open.
            Exec("ROLLBACK");
            return std::nullopt;
        }
        return result;
    }

    // Reads the whole table in one query and holds the mutex throughout, so other calls wait until
    // the list is complete.
    std::vector<AnalyticsEvent> ListAnalytics() override {
        std::lock_guard lock(mutex_);
        std::vector<AnalyticsEvent> out;
        Statement s(db_,
                    "SELECT stream, seq, package_id, name, event_time, params FROM analytics_events "
                    "ORDER BY stream, seq");
        if (!s.ok()) return Fail("prepare analytics list"), out;
        while (s.Step() == SQLITE_ROW) {
            AnalyticsEvent e;
            e.stream = s.ColumnText(0);
            e.seq = s.ColumnInt(1);
            e.packageId = s.ColumnText(2);
            e.name = s.ColumnText(3);
            e.time = s.ColumnText(4);
            e.paramsJson = s.ColumnText(5);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<std::vector<AnalyticsEvent>> ListAnalyticsPage(const std::string& afterStream, std::int64_t afterSeq,
                                                                 std::size_t limit) override {
        std::lock_guard lock(mutex_);
        std::vector<AnalyticsEvent> out;
        // Pairs are compared by stream, then by seq, and the cursor row itself is left out: after
        // ("a", 5) the page starts at ("a", 6) if it exists. The caller passes the last row of one
        // page to get the next.
        Statement s(db_,
                    "SELECT stream, seq, package_id, name, event_time, params FROM analytics_events "
                    "WHERE (stream, seq) > (?1, ?2) ORDER BY stream, seq LIMIT ?3");
        if (!s.ok()) return Fail("prepare analytics page"), std::nullopt;
        s.Text(1, afterStream);
        s.Int(2, afterSeq);
        s.Int(3, static_cast<std::int64_t>(limit));
        int rc = 0;
        while ((rc = s.Step()) == SQLITE_ROW) {
            AnalyticsEvent e;
            e.stream = s.ColumnText(0);
            e.seq = s.ColumnInt(1);
            e.packageId = s.ColumnText(2);
            e.name = s.ColumnText(3);
            e.time = s.ColumnText(4);
            e.paramsJson = s.ColumnText(5);
            out.push_back(std::move(e));
        }
        // The loop also ends on an error. Returning nullopt then keeps a broken read from passing
        // for a short last page.
        if (rc != SQLITE_DONE) return Fail("read analytics page"), std::nullopt;
        return out;
    }

    StreamClaim ClaimStream(const std::string& stream, const std::string& secretHash) override {
        std::lock_guard lock(mutex_);
        // Only a non-empty hash may create the row; an empty one goes straight to the lookup. The
        // insert's statement is finalised at the end of this block, before the lookup begins.
        if (!secretHash.empty()) {
            Statement insert(db_,
                             "INSERT INTO analytics_streams (stream, secret_hash, created_at) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT (stream) DO NOTHING");
            if (!insert.ok()) return Fail("prepare stream claim"), StreamClaim::Unavailable;
            insert.Text(1, stream);
            insert.Text(2, secretHash);
            insert.Text(3, UtcNowText());
            if (insert.Step() != SQLITE_DONE) return Fail("claim a stream"), StreamClaim::Unavailable;
            if (sqlite3_changes(db_) > 0) return StreamClaim::Bound;
        }
        Statement s(db_, "SELECT secret_hash FROM analytics_streams WHERE stream = ?1");
        if (!s.ok()) return Fail("prepare stream lookup"), StreamClaim::Unavailable;
        s.Text(1, stream);
        const int rc = s.Step();
        // No row means that nobody has claimed the stream. This is reached only with an empty hash
        // or if the row vanished after the insert was skipped.
        if (rc == SQLITE_DONE) return StreamClaim::Open;
        if (rc != SQLITE_ROW) return Fail("look up a stream"), StreamClaim::Unavailable;
        return !secretHash.empty() && s.ColumnText(0) == secretHash ? StreamClaim::Matches : StreamClaim::Mismatch;
    }

    std::int64_t CountAnalytics() override {
        std::lock_guard lock(mutex_);
        Statement s(db_, "SELECT COUNT(*) FROM analytics_events");
        // COUNT(*) yields one row even for an empty table, so anything but SQLITE_ROW is an error,
        // reported as -1.
        if (!s.ok() || s.Step() != SQLITE_ROW) return Fail("count analytics"), -1;
        return s.ColumnInt(0);
    }

private:
    bool Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        LogError(kTag, std::string("sqlite: ") + sql + ": " + (error ? error : "unknown error"));
        // The message was allocated by SQLite and must be released by it; null is accepted.
        sqlite3_free(error);
        return false;
    }
    // Returns false so that methods returning bool can end with it directly. Call it before any
    // other use of the connection, or the message will describe that later call.
    bool Fail(std::string_view what) {
        LogError(kTag, "sqlite: cannot " + std::string(what) + ": " + sqlite3_errmsg(db_));
        return false;
    }

    sqlite3* db_;
    // Also ties sqlite3_changes and sqlite3_errmsg, which belong to the connection, to the call
    // that reads them.
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file) {
    // Players' feedback and events are for the operator alone: the file is made
    // 0600 (SQLite gives its -wal and -shm files the same mode), and one an
    // older service left readable is narrowed.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A failure here is not reported: sqlite3_open_v2 below meets the same path and logs its own
    // error.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // Covers companion files left from an earlier run. Where there are none chmod simply fails,
    // and its result is ignored.
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((file.string() + suffix).c_str(), 0600);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message and must be closed;
        // it is null only when memory ran out.
        LogError(kTag, "cannot open '" + file.string() + "': " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    // Another process may hold the lock; a statement then retries for up to 5000 ms before it
    // fails as busy. Set before the setup below, which needs locks itself.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    // The journal mode comes first because it cannot change inside a transaction. With WAL,
    // synchronous=NORMAL does not sync at each commit: a power loss may undo the latest commits
    // but leaves the database consistent.
    const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kSchema;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        LogError(kTag, "cannot set up '" + file.string() + "': " + (error ? error : "unknown error"));
        sqlite3_free(error);
        sqlite3_close(db);
        return nullptr;
    }
    // From here the storage owns the handle and closes it.
    return std::make_unique<SqliteStorage>(db);
}

// Both storages stamp their rows with this. Fields run from year to second and are zero-padded, as
// in "1970-01-01 00:00:00" for time 0, so sorting the text sorts by time.
std::string UtcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the caller's struct, whereas gmtime shares a static one between threads, and
    // handlers may call this at the same time.
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace bv::service
