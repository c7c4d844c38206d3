// The console's tables and rollup fold on SQLite: its own connection to the
// service's database file (WAL lets it read while the Storage writes).
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "app/ServiceLog.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

// Keeps console data in SQLite and turns queued game events into daily counts. Opening a store
// creates the tables and a trigger that queues each inserted analytics event with the rollout in
// force. FoldLocked later drains that queue in chunks, and FoldChunk turns the events into
// installs, active days, daily cells and stop levels. Counts and StopLevels fold first and then
// read, so their figures take in the events queued so far when the fold succeeds. Public methods
// share one connection under one mutex, and multi-step writes run in immediate transactions.
constexpr std::string_view kTag = "STORE";

// What the fold reads of a queued event: the day is the game's own local date
// when the time it sent is well formed, else the day the service received it;
// the level is the params' level_number when it is one.
#define BV_WELL_FORMED "a.event_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]*'"
// The GLOB checks only the shape, and its trailing star lets a fraction or other suffix through.
// '2024-05-03 08:15:00.250' gives the day '2024-05-03' here and the time '2024-05-03 08:15:00'
// below. A NULL event_time fails the test and takes the received_at branch.
#define BV_DAY "(CASE WHEN " BV_WELL_FORMED " THEN substr(a.event_time, 1, 10) ELSE substr(a.received_at, 1, 10) END)"
// A time can have the right shape and still be impossible, such as month 13. It is kept as text,
// but julianday() yields NULL for it, which FoldChunk turns into NaN.
#define BV_TIME "(CASE WHEN " BV_WELL_FORMED " THEN substr(a.event_time, 1, 19) ELSE a.received_at END)"
// (Read as an integer as CAST would, and kept when 1-100000; parsed once, and
// only when the params name it.)
#define BV_LEVEL "(CASE WHEN instr(a.params, '\"level_number\"') > 0 AND json_valid(a.params) " \
                 "THEN json_extract(a.params, '$.level_number') END)"

// In one transaction: no event is stored between the old trigger going and
// the queue's coming.
constexpr const char* kSchema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS console_operators (name TEXT PRIMARY KEY, hash TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_sessions (
    token_hash TEXT PRIMARY KEY, operator TEXT NOT NULL, csrf TEXT NOT NULL,
    created INTEGER NOT NULL, last_seen INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS console_versions (
    number INTEGER PRIMARY KEY, saved_by TEXT NOT NULL, saved_at TEXT NOT NULL, note TEXT NOT NULL, doc TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_rollouts (
    rid INTEGER PRIMARY KEY, base INTEGER NOT NULL, trial INTEGER NOT NULL, share INTEGER NOT NULL, since TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_rollout_now (
    id INTEGER PRIMARY KEY CHECK (id = 1), base INTEGER NOT NULL, trial INTEGER NOT NULL, share INTEGER NOT NULL,
    rid INTEGER NOT NULL, since TEXT NOT NULL);
INSERT OR IGNORE INTO console_rollout_now VALUES (1, 0, 0, 0, 0, '');
CREATE TABLE IF NOT EXISTS console_pictures (name TEXT PRIMARY KEY, type TEXT NOT NULL, bytes BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS console_installs (
    stream TEXT PRIMARY KEY, first_day TEXT NOT NULL, last_time TEXT NOT NULL,
    cur_level INTEGER NOT NULL DEFAULT 0, max_level INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS console_daily (
    day TEXT NOT NULL, rid INTEGER NOT NULL, grp INTEGER NOT NULL, name TEXT NOT NULL, level INTEGER NOT NULL,
    n INTEGER NOT NULL, PRIMARY KEY (day, rid, grp, name, level)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS console_active (day TEXT NOT NULL, stream TEXT NOT NULL, PRIMARY KEY (day, stream)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS console_stop (level INTEGER PRIMARY KEY, n INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS feedback_received ON feedback (received_at);
-- The insert only queues the event with the rollout in force: rolling it up
-- there (eight statements an event) made ingest three times slower. The
-- service folds the queue in bulk, in memory, a few times a second at most.
CREATE TABLE IF NOT EXISTS console_fold_queue (
    id INTEGER PRIMARY KEY, stream TEXT NOT NULL, seq INTEGER NOT NULL, rid INTEGER NOT NULL);
-- From an earlier service: the per-event rollup trigger. Its counts so far stay.
DROP TRIGGER IF EXISTS console_rollup;
CREATE TRIGGER IF NOT EXISTS console_queue AFTER INSERT ON analytics_events BEGIN
    INSERT INTO console_fold_queue (stream, seq, rid) SELECT NEW.stream, NEW.seq, rid FROM console_rollout_now WHERE id = 1;
END;
COMMIT;
)sql";

// Owns one prepared statement for the length of a scope. Parameters count from 1 and columns from
// 0, as in SQLite itself. The binders return the statement so they can be chained, and they do not
// report errors; a failed prepare shows up in ok() or as SQLITE_ERROR from Step().
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return s_ != nullptr; }
    Stmt& Text(int i, std::string_view t) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries
        // such as UtcNowText() and LikePattern(), which are gone before a later Step() reads the
        // parameter.
        sqlite3_bind_text(s_, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Blob(int i, std::string_view t) {
        sqlite3_bind_blob(s_, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Int(int i, std::int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
    void Reset() {
        // Resetting does not clear parameters in SQLite, so the bindings are cleared separately
        // and a reused statement cannot carry a value over from the previous row.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    sqlite3_stmt* raw() const { return s_; }
    std::string Col(int i) const {
        // Reading through the blob call with an explicit length keeps zero bytes inside pictures
        // and text. The pointer is fetched before the size, the order SQLite asks for when a
        // conversion may happen. NULL and a zero-length blob both come back as an empty string, so
        // callers that must tell NULL apart ask Null() first.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
    }
    std::int64_t ColInt(int i) const { return sqlite3_column_int64(s_, i); }
    bool Null(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// LIKE with the operator's text taken literally.
std::string LikePattern(std::string_view text) {
    // Each wildcard or backslash gets a backslash in front, so "50%" becomes "%50\%%". The queries
    // must therefore say ESCAPE '\'. Empty text gives exactly "%%", which the feedback queries
    // test for to switch the text filter off; typed wildcards cannot produce it because they are
    // escaped.
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

// Owns the connection and closes it at the end. The statements are locals of the methods, so they
// are finalized before the close; sqlite3_close would refuse while one was still open. Each public
// method takes m_ once, and since std::mutex is not recursive, shared steps live in private
// helpers that expect the lock to be held already.
class SqliteConsoleStore final : public ConsoleStore {
public:
    explicit SqliteConsoleStore(sqlite3* db) : db_(db) {}
    ~SqliteConsoleStore() override { sqlite3_close(db_); }

    bool PutOperator(const std::string& name, const std::string& hash) override {
        std::lock_guard lock(m_);
        // Storing a name again replaces only the hash; created_at keeps the time of the first
        // insert.
        Stmt s(db_, "INSERT INTO console_operators (name, hash, created_at) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (name) DO UPDATE SET hash = excluded.hash");
        return Done(s.Text(1, name).Text(2, hash).Text(3, UtcNowText()), "store an operator");
    }
    bool RemoveOperator(const std::string& name) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "DELETE FROM console_operators WHERE name = ?1");
        if (!Done(s.Text(1, name), "remove an operator")) return false;
        // sqlite3_changes reports on the latest completed write of the connection, so it has to be
        // read before the sessions are deleted. An unknown name removes nothing and returns false,
        // though its sessions are still cleared.
        const bool removed = sqlite3_changes(db_) > 0;
        Stmt t(db_, "DELETE FROM console_sessions WHERE operator = ?1");
        Done(t.Text(1, name), "end an operator's sessions");
        return removed;
    }
    std::optional<std::string> OperatorHash(const std::string& name) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT hash FROM console_operators WHERE name = ?1");
        s.Text(1, name);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return s.Col(0);
    }

    bool AddSession(const std::string& key, const SessionRow& r) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "INSERT INTO console_sessions (token_hash, operator, csrf, created, last_seen) VALUES (?1, ?2, ?3, ?4, ?5)");
        return Done(s.Text(1, key).Text(2, r.operatorName).Text(3, r.csrf).Int(4, r.created).Int(5, r.lastSeen),
                    "store a session");
    }
    // Looks the row up by key alone and applies no age limit. The created and last-seen times go
    // back with it for the caller to judge.
    std::optional<SessionRow> FindSession(const std::string& key) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT operator, csrf, created, last_seen FROM console_sessions WHERE token_hash = ?1");
        s.Text(1, key);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return SessionRow{s.Col(0), s.Col(1), s.ColInt(2), s.ColInt(3)};
    }
    void TouchSession(const std::string& key, std::int64_t now) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "UPDATE console_sessions SET last_seen = ?2 WHERE token_hash = ?1");
        Done(s.Text(1, key).Int(2, now), "touch a session");
    }
    void RemoveSession(const std::string& key) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "DELETE FROM console_sessions WHERE token_hash = ?1");
        Done(s.Text(1, key), "end a session");
    }
    void RemoveSessionsOf(const std::string& name) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "DELETE FROM console_sessions WHERE operator = ?1");
        Done(s.Text(1, name), "end an operator's sessions");
    }
    void RemoveIdleSessions(std::int64_t before) override {
        std::lock_guard lock(m_);
        // The bound is exclusive: a session last seen exactly at the given moment stays.
        Stmt s(db_, "DELETE FROM console_sessions WHERE last_seen < ?1");
        Done(s.Int(1, before), "end idle sessions");
    }

    std::int64_t HeadVersion() override {
        std::lock_guard lock(m_);
        return HeadLocked();
    }
    SaveOutcome SaveVersion(std::int64_t expectedHead, SettingsVersion& v) override {
        std::lock_guard lock(m_);
        // IMMEDIATE: the head is read under the write lock, so two services
        // on one file cannot both save on top of the same version.
        if (!Exec("BEGIN IMMEDIATE")) return SaveOutcome::Failed;
        const std::int64_t head = HeadLocked();
        // A head of -1 means the query failed, while an empty table gives 0, so the first version
        // saved is number 1. Both early exits must roll back, or the transaction would stay open
        // and the next BEGIN on this connection would fail.
        if (head < 0) return Exec("ROLLBACK"), SaveOutcome::Failed;
        if (head != expectedHead) return Exec("ROLLBACK"), SaveOutcome::Conflict;
        // The caller's object is filled in before the insert, so its number and time describe a
        // stored version only when Saved is returned.
        v.number = head + 1;
        v.savedAt = UtcNowText();
        Stmt s(db_, "INSERT INTO console_versions (number, saved_by, saved_at, note, doc) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!Done(s.Int(1, v.number).Text(2, v.savedBy).Text(3, v.savedAt).Text(4, v.note).Text(5, v.doc),
                  "store a settings version") ||
            !Exec("COMMIT")) {
            // A COMMIT that fails because the database is busy leaves the transaction open, so it
            // is ended here explicitly. If SQLite has already rolled back by itself, this
            // statement merely fails and is logged.
            Exec("ROLLBACK");
            return SaveOutcome::Failed;
        }
        return SaveOutcome::Saved;
    }
    std::optional<SettingsVersion> GetVersion(std::int64_t number) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT number, saved_by, saved_at, note, doc FROM console_versions WHERE number = ?1");
        s.Int(1, number);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return SettingsVersion{s.ColInt(0), s.Col(1), s.Col(2), s.Col(3), s.Col(4)};
    }
    std::vector<SettingsVersion> ListVersions(std::size_t limit) override {
        std::lock_guard lock(m_);
        std::vector<SettingsVersion> out;
        // The document text is not selected, which keeps a listing light; the rows carry an empty
        // doc, and GetVersion fetches the full one.
        Stmt s(db_, "SELECT number, saved_by, saved_at, note FROM console_versions ORDER BY number DESC LIMIT ?1");
        s.Int(1, static_cast<std::int64_t>(limit));
        while (s.Step() == SQLITE_ROW) out.push_back({s.ColInt(0), s.Col(1), s.Col(2), s.Col(3), ""});
        return out;
    }
    RolloutState Rollout() override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT base, trial, share, rid, since FROM console_rollout_now WHERE id = 1");
        if (s.Step() != SQLITE_ROW) return {};
        return {s.ColInt(0), s.ColInt(1), static_cast<int>(s.ColInt(2)), s.ColInt(3), s.Col(4)};
    }
    // Changes the single row that the queue trigger reads, so events inserted after the commit
    // carry the new rid while those already queued keep the one they were given. The history row
    // and the current row are written in one transaction, so the trigger cannot pick up a rid
    // whose share is not on record.
    bool SetRollout(std::int64_t base, std::int64_t trial, int share) override {
        std::lock_guard lock(m_);
        if (!Exec("BEGIN IMMEDIATE")) return false;
        Stmt now(db_, "SELECT trial, share, rid, since FROM console_rollout_now WHERE id = 1");
        if (now.Step() != SQLITE_ROW) return Exec("ROLLBACK"), false;
        std::int64_t rid = now.ColInt(2);
        std::string since = now.Col(3);
        const bool trialOn = trial > 0 && share > 0;
        if (!trialOn) {
            // Stopping a trial also clears the stored trial and share. Starting the same trial
            // again therefore counts as a change below and receives a new rid, which keeps the two
            // runs apart in the daily counts.
            trial = 0, share = 0, rid = 0, since.clear();
        } else if (trial != now.ColInt(0) || share != now.ColInt(1)) {
            since = UtcNowText();
            Stmt add(db_, "INSERT INTO console_rollouts (base, trial, share, since) VALUES (?1, ?2, ?3, ?4)");
            if (!Done(add.Int(1, base).Int(2, trial).Int(3, share).Text(4, since), "store a rollout"))
                return Exec("ROLLBACK"), false;
            // The rid is the integer primary key, so the last inserted rowid is the new rid. This
            // is state of the connection and must be read before another insert; m_ keeps other
            // threads of this store out meanwhile.
            rid = sqlite3_last_insert_rowid(db_);
        }
        Stmt set(db_, "UPDATE console_rollout_now SET base = ?1, trial = ?2, share = ?3, rid = ?4, since = ?5 WHERE id = 1");
        if (!Done(set.Int(1, base).Int(2, trial).Int(3, share).Int(4, rid).Text(5, since), "set the rollout") ||
            !Exec("COMMIT")) {
            Exec("ROLLBACK");
            return false;
        }
        return true;
    }
    std::vector<RolloutState> ListRollouts(std::size_t limit) override {
        std::lock_guard lock(m_);
        std::vector<RolloutState> out;
        Stmt s(db_, "SELECT base, trial, share, rid, since FROM console_rollouts ORDER BY rid DESC LIMIT ?1");
        s.Int(1, static_cast<std::int64_t>(limit));
        while (s.Step() == SQLITE_ROW)
            out.push_back({s.ColInt(0), s.ColInt(1), static_cast<int>(s.ColInt(2)), s.ColInt(3), s.Col(4)});
        return out;
    }

    bool PutPicture(const std::string& name, const std::string& type, const std::string& bytes) override {
        std::lock_guard lock(m_);
        // The first picture stored under a name stays. Putting the same name again changes nothing
        // and still returns true, since a skipped insert also ends in SQLITE_DONE.
        Stmt s(db_, "INSERT INTO console_pictures (name, type, bytes) VALUES (?1, ?2, ?3) ON CONFLICT (name) DO NOTHING");
        return Done(s.Text(1, name).Text(2, type).Blob(3, bytes), "store a picture");
    }
    std::optional<std::pair<std::string, std::string>> GetPicture(const std::string& name) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT type, bytes FROM console_pictures WHERE name = ?1");
        s.Text(1, name);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return std::make_pair(s.Col(0), s.Col(1));
    }

    std::optional<std::int64_t> FoldEvents(bool) override {
        std::lock_guard lock(m_);
        return FoldLocked();
    }

    std::vector<CountRow> Counts(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                                 std::int64_t rid, bool byDay, bool byLevel) override {
        std::lock_guard lock(m_);
        // The fold's result is not checked: if it fails, the answer comes from the counts folded
        // before.
        FoldLocked();
        std::vector<CountRow> out;
        // The names go through a JSON array parameter: one statement for any list.
        std::string list = "[";
        // Builds text such as ["game_play_level","$install"], with quotes and backslashes escaped
        // so that a name cannot end its string early. An empty list becomes [], which matches no
        // rows.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) list += ',';
            list += '"';
            for (char c : names[i]) {
                if (c == '"' || c == '\\') list += '\\';
                list += c;
            }
            list += '"';
        }
        list += "]";
        // The cells are summed here rather than by GROUP BY: SQLite would sort
        // a few hundred thousand rows into a temporary tree, a map of a few
        // thousand sums is several times faster.
        const std::string sql = std::string("SELECT day, grp, name, level, n FROM console_daily WHERE day BETWEEN ?1 AND ?2 "
                                            "AND name IN (SELECT value FROM json_each(?3))") +
                                (rid >= 0 ? " AND rid = ?4" : "");
        Stmt s(db_, sql.c_str());
        s.Text(1, from).Text(2, to).Text(3, list);
        // Parameter 4 exists in the SQL only when a rollout is asked for. A negative rid adds up
        // all rollouts.
        if (rid >= 0) s.Int(4, rid);
        // A dimension the caller does not want is replaced by a constant in the key, so its rows
        // fall together: without byDay, counts of 3 and 4 from two days of the same name become
        // one row of 7. The group is kept apart only for a given rid. The map's order also makes
        // the result sorted by day, group, name and level.
        std::map<std::tuple<std::string, int, std::string, int>, std::int64_t> sums;
        while (s.Step() == SQLITE_ROW)
            sums[{byDay ? s.Col(0) : std::string(), rid >= 0 ? static_cast<int>(s.ColInt(1)) : 0, s.Col(2),
                  byLevel ? static_cast<int>(s.ColInt(3)) : 0}] += s.ColInt(4);
        out.reserve(sums.size());
        for (const auto& [k, n] : sums) out.push_back({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), n});
        return out;
    }
    std::vector<std::pair<int, std::int64_t>> StopLevels() override {
        std::lock_guard lock(m_);
        FoldLocked();
        std::vector<std::pair<int, std::int64_t>> out;
        Stmt s(db_, "SELECT level, n FROM console_stop WHERE n > 0 ORDER BY level");
        while (s.Step() == SQLITE_ROW) out.emplace_back(static_cast<int>(s.ColInt(0)), s.ColInt(1));
        return out;
    }

    std::vector<FeedbackRow> SearchFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        std::vector<FeedbackRow> out;
        Stmt s(db_, "SELECT id, received_at, kind, package_id, device_id, version, star, message FROM feedback "
                    "WHERE (?1 = '' OR kind = ?1) AND (?2 = '%%' OR message LIKE ?2 ESCAPE '\\' OR device_id LIKE ?2 "
                    "ESCAPE '\\' OR version LIKE ?2 ESCAPE '\\') ORDER BY id DESC LIMIT ?3 OFFSET ?4");
        // The text is matched against message, device and version. CountFeedback has to keep the
        // same WHERE clause, or the total would not fit the pages cut here by limit and offset.
        s.Text(1, q.kind).Text(2, LikePattern(q.text)).Int(3, static_cast<std::int64_t>(q.limit))
            .Int(4, static_cast<std::int64_t>(q.offset));
        while (s.Step() == SQLITE_ROW) {
            FeedbackRow r{s.ColInt(0), s.Col(1), s.Col(2), s.Col(3), s.Col(4), s.Col(5), s.Col(7), std::nullopt};
            // An integer read of NULL gives 0, so the column type is checked first to keep "no
            // rating" distinct from a rating of 0. Column 6 is the star and 7 the message, while
            // FeedbackRow takes the star last.
            if (!s.Null(6)) r.star = static_cast<int>(s.ColInt(6));
            out.push_back(std::move(r));
        }
        return out;
    }
    std::int64_t CountFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "SELECT COUNT(*) FROM feedback WHERE (?1 = '' OR kind = ?1) AND (?2 = '%%' OR message LIKE ?2 "
                    "ESCAPE '\\' OR device_id LIKE ?2 ESCAPE '\\' OR version LIKE ?2 ESCAPE '\\')");
        s.Text(1, q.kind).Text(2, LikePattern(q.text));
        return s.Step() == SQLITE_ROW ? s.ColInt(0) : 0;
    }
    std::vector<StarCount> FeedbackStars(const std::string& from, const std::string& to) override {
        std::lock_guard lock(m_);
        std::vector<StarCount> out;
        Stmt s(db_, "SELECT kind, star, COUNT(*) FROM feedback WHERE received_at >= ?1 AND received_at < ?2 "
                    "GROUP BY kind, star ORDER BY kind, star");
        // The suffix makes the last day inclusive by plain text comparison: '2024-05-03 23:59:59'
        // sorts before '2024-05-03 99', since no hour starts with a 9. Rows without a star form a
        // group of their own.
        s.Text(1, from).Text(2, to + " 99");
        while (s.Step() == SQLITE_ROW) {
            StarCount c{s.Col(0), std::nullopt, s.ColInt(2)};
            if (!s.Null(1)) c.star = static_cast<int>(s.ColInt(1));
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    // What the fold knows of an install while it folds a chunk.
    struct Install {
        // Tells an install loaded from the table from one first met in this chunk. The latter is
        // recognised on its later events by firstDay being filled in already.
        bool known = false;     // stored before this chunk
        std::string firstDay, lastTime;
        double lastJulian = 0;  // julianday(lastTime); NaN when SQLite cannot read it
        // The level started most recently and the highest one started. They differ when a player
        // goes back; 0 means no level yet.
        std::int64_t cur = 0, max = 0;
    };
    using Cell = std::tuple<std::string, std::int64_t, int, std::string, std::int64_t>;  // day, rid, grp, name, level

    // Folds the queue, a chunk of events per transaction, in the order they
    // were stored, with the rules the rollups have always had: every step
    // reads what the steps before it made. The chunk's counts are summed in
    // memory and written once each, with the queue rows removed, so a chunk
    // is folded whole or not at all. The write lock (IMMEDIATE) keeps a
    // second service on the same file from folding the same rows.
    std::optional<std::int64_t> FoldLocked() {
        // With 45000 queued events the loop commits 20000, 20000 and 5000, and the short chunk
        // ends it. Exactly 20000 takes a second, empty round. On a failure the result is nullopt,
        // yet chunks committed earlier stay folded and only the rest remains queued.
        std::int64_t total = 0;
        for (;;) {
            if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
            const std::optional<std::int64_t> n = FoldChunk();
            if (!n || !Exec("COMMIT")) {
                Exec("ROLLBACK");
                return std::nullopt;
            }
            total += *n;
            if (*n < kFoldChunk) return total;
        }
    }

    // Must run inside the caller's transaction and never commits by itself. It returns the number
    // of queue rows taken, or nullopt after logging, upon which the caller rolls back all its
    // writes.
    std::optional<std::int64_t> FoldChunk() {
        // The outer joins keep a queue row even when its event or rollout is missing, so it can
        // still be counted and removed. Ordering by id gives the order of storing, which the
        // session and level rules depend on.
        Stmt rows(db_, "SELECT q.id, q.rid, COALESCE(r.share, 0), a.stream, a.name, " BV_DAY ", " BV_TIME ", julianday(" BV_TIME
                       "), " BV_LEVEL " FROM console_fold_queue q LEFT JOIN analytics_events a ON a.stream = q.stream AND "
                       "a.seq = q.seq LEFT JOIN console_rollouts r ON q.rid > 0 AND r.rid = q.rid ORDER BY q.id LIMIT ?1");
        Stmt load(db_, "SELECT first_day, last_time, julianday(last_time), cur_level, max_level FROM console_installs "
                       "WHERE stream = ?1");
        Stmt active(db_, "INSERT OR IGNORE INTO console_active (day, stream) VALUES (?1, ?2)");
        if (!rows.ok() || !load.ok() || !active.ok()) return Fail("prepare the fold"), std::nullopt;
        std::map<std::string, Install> installs;
        std::map<Cell, std::int64_t> cells;
        std::map<std::int64_t, std::int64_t> stops;  // level -> change of its installs
        std::map<std::pair<std::string, std::string>, bool> seenActive;
        std::int64_t lastId = 0, taken = 0;
        rows.Int(1, kFoldChunk);
        int step;
        while ((step = rows.Step()) == SQLITE_ROW) {
            // Counted before the check for a missing event. Otherwise a chunk holding only such
            // rows would look like an empty queue and its rows would never be deleted.
            ++taken;
            lastId = rows.ColInt(0);
            if (rows.Null(3)) continue;  // the event is no longer stored
            const std::int64_t rid = rows.ColInt(1);
            const std::string stream = rows.Col(3), name = rows.Col(4), day = rows.Col(5), time = rows.Col(6);
            const double julian = rows.Null(7) ? std::nan("") : sqlite3_column_double(rows.raw(), 7);
            std::int64_t level = rows.ColInt(8);
            // A missing level reads as 0 through the NULL column, and out-of-range values join it,
            // so 0 stands for "no level" from here on.
            if (level < 1 || level > 100000) level = 0;
            // Buckets run from 0 to 99, so a share of 20 puts buckets 0 to 19 in group 1. Events
            // outside a rollout, or with no recorded share, go to group 0.
            const int group = rid > 0 && InstallBucket(stream) < rows.ColInt(2) ? 1 : 0;
            auto count = [&](const std::string& what, std::int64_t lvl) { ++cells[{day, rid, group, what, lvl}]; };

            auto [it, fresh] = installs.try_emplace(stream);
            Install& in = it->second;
            if (fresh) {
                // The table is read once per install and chunk. Later events of the same install
                // must use the copy in memory, because the table is not updated until the whole
                // chunk has been read.
                load.Reset();
                load.Text(1, stream);
                if (const int got = load.Step(); got == SQLITE_ROW) {
                    in.known = true;
                    in.firstDay = load.Col(0);
                    in.lastTime = load.Col(1);
                    in.lastJulian = load.Null(2) ? std::nan("") : sqlite3_column_double(load.raw(), 2);
                    in.cur = load.ColInt(3);
                    in.max = load.ColInt(4);
                } else if (got != SQLITE_DONE) {
                    return Fail("read an install"), std::nullopt;
                }
            }
            const bool first = !in.known && in.firstDay.empty();
            if (first) {
                // The very first event of an install also opens its first session; later ones are
                // found by the gap below.
                count("$install", 0);
                count("$session", 0);
                in.firstDay = day;
                in.lastTime = time;
                in.lastJulian = julian;
            } else {
                // NaN on either side (a time SQLite cannot read) compares false: no new session.
                if (julian - in.lastJulian > 30.0 / 1440) count("$session", 0);
                // An event that arrives late with an older time does not move the clock back. Its
                // gap is negative, so it opens no session either. The limit above is 30 minutes in
                // days: 10:00 to 10:31 is about 0.0215 against 0.0208 and counts.
                if (time > in.lastTime) in.lastTime = time, in.lastJulian = julian;
            }
            // The set only spares repeated inserts within a chunk. Across chunks the primary key
            // decides: an ignored insert reports 0 changes, so an install is counted once per day,
            // under the rollout and group of the event that came first.
            if (seenActive.try_emplace({day, stream}, true).second) {
                active.Reset();
                active.Text(1, day).Text(2, stream);
                if (active.Step() != SQLITE_DONE) return Fail("store an active install"), std::nullopt;
                if (sqlite3_changes(db_) > 0) count("$active", 0);
            }
            // The highest level started: the stop level moves from the old to the new.
            if (name == "game_play_level") {
                // An install whose highest start goes from 3 to 5 takes one from level 3 and adds
                // one to level 5. With no earlier level there is nothing to take away, and a level
                // of 0 or a replay of a lower level changes neither.
                if (in.max > 0 && in.max < level) --stops[in.max];
                if (in.max < level) ++stops[level];
                // cur follows every valid start, even downwards. After levels 9 and 4 it is 4
                // while max stays 9, so a following watch_video is counted at level 4.
                if (level > 0) in.cur = level, in.max = std::max(in.max, level);
            }
            // A continue has no level of its own: it is the level being played.
            if (name.empty() || name[0] != '$') count(name, name == "watch_video" ? in.cur : level);
        }
        // A read that broke off must not pass for the end of the queue, so anything but
        // SQLITE_DONE fails the chunk.
        if (step != SQLITE_DONE) return Fail("read the queued events"), std::nullopt;
        if (taken == 0) return 0;

        // On conflict first_day is left out of the update, so the day an install was first seen
        // stays fixed.
        Stmt putInstall(db_, "INSERT INTO console_installs (stream, first_day, last_time, cur_level, max_level) "
                             "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (stream) DO UPDATE SET last_time = excluded.last_time, "
                             "cur_level = excluded.cur_level, max_level = excluded.max_level");
        for (const auto& [stream, in] : installs) {
            putInstall.Reset();
            putInstall.Text(1, stream).Text(2, in.firstDay).Text(3, in.lastTime).Int(4, in.cur).Int(5, in.max);
            if (putInstall.Step() != SQLITE_DONE) return Fail("store an install"), std::nullopt;
        }
        Stmt putCell(db_, "INSERT INTO console_daily (day, rid, grp, name, level, n) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                          "ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = n + excluded.n");
        for (const auto& [cell, n] : cells) {
            putCell.Reset();
            putCell.Text(1, std::get<0>(cell)).Int(2, std::get<1>(cell)).Int(3, std::get<2>(cell)).Text(4, std::get<3>(cell));
            putCell.Int(5, std::get<4>(cell)).Int(6, n);
            if (putCell.Step() != SQLITE_DONE) return Fail("store a count"), std::nullopt;
        }
        // A level that lost installs has its row already (it gained them first).
        Stmt gain(db_, "INSERT INTO console_stop (level, n) VALUES (?1, ?2) ON CONFLICT (level) DO UPDATE SET n = n + excluded.n");
        Stmt lose(db_, "UPDATE console_stop SET n = n + ?2 WHERE level = ?1");
        for (const auto& [level, delta] : stops) {
            // Moves inside one chunk can cancel out: an install going from none to 3 and then to 5
            // leaves 0 for level 3 and 1 for level 5. Skipping the zero also avoids an update for
            // a level that may have no row yet.
            if (delta == 0) continue;
            Stmt& s = delta > 0 ? gain : lose;
            s.Reset();
            s.Int(1, level).Int(2, delta);
            if (s.Step() != SQLITE_DONE) return Fail("store a stop level"), std::nullopt;
        }
        // Deleting by range is exact because rows were read in id order and the write lock keeps
        // new ones out. Once the queue is empty SQLite starts its ids from 1 again, so lastId
        // means nothing after this transaction.
        Stmt done(db_, "DELETE FROM console_fold_queue WHERE id <= ?1");
        if (!Done(done.Int(1, lastId), "empty the fold queue")) return std::nullopt;
        return taken;
    }

    // sqlite3_errmsg describes the connection's latest call, so this has to run before the
    // ROLLBACK replaces the message.
    void Fail(std::string_view what) { LogError(kTag, "sqlite: cannot " + std::string(what) + ": " + sqlite3_errmsg(db_)); }

    // Serves both as the query's LIMIT and as the test for a last chunk, and the two must agree.
    // It also bounds how long one transaction holds the write lock.
    static constexpr std::int64_t kFoldChunk = 20000;

    std::int64_t HeadLocked() {
        Stmt s(db_, "SELECT COALESCE(MAX(number), 0) FROM console_versions");
        return s.Step() == SQLITE_ROW ? s.ColInt(0) : -1;
    }
    // For statements that return no rows: a SQLITE_ROW result would count as failure. A statement
    // that failed to prepare is caught here too, so callers can bind without checking.
    bool Done(Stmt& s, std::string_view what) {
        if (s.ok() && s.Step() == SQLITE_DONE) return true;
        LogError(kTag, "sqlite: cannot " + std::string(what) + ": " + sqlite3_errmsg(db_));
        return false;
    }
    bool Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        LogError(kTag, std::string("sqlite: ") + sql + ": " + (error ? error : "unknown error"));
        sqlite3_free(error);
        return false;
    }

    sqlite3* db_;
    std::mutex m_;
};

}  // namespace

std::unique_ptr<ConsoleStore> OpenSqliteConsoleStore(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error rather than a new empty database. The
    // schema relies on this, since it puts an index on feedback and a trigger on analytics_events
    // without creating either table.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        LogError(kTag, "cannot open '" + file.string() + "' for the console: " + (db ? sqlite3_errmsg(db) : "out of memory"));
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // Set before the schema runs, because that already begins with BEGIN IMMEDIATE and may have to
    // wait up to five seconds for another connection's write.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        LogError(kTag, "cannot set up the console's tables in '" + file.string() + "': " + (error ? error : "unknown error"));
        sqlite3_free(error);
        // Closing also rolls back the transaction if the schema stopped halfway, so no partial set
        // of tables remains.
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteConsoleStore>(db);
}

// Reads the first four characters as a base-36 number and takes it modulo 100, so an id always
// lands in the same bucket. "000a" gives 10 and "zzzz" gives 1679615, hence 15. Only lowercase
// letters and digits have a value; other characters and missing positions count as -1.
int InstallBucket(std::string_view id) {
    static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t d = i < id.size() ? kDigits.find(id[i]) : std::string_view::npos;
        // instr() gives 0 for a character it does not find, so the digit is -1.
        value = value * 36 + (d == std::string_view::npos ? -1 : static_cast<int>(d));
    }
    // The -1 digits can make the value negative, and C++ keeps the sign in a remainder. "000-"
    // gives -1, which becomes 99, and an empty id gives -47989, which becomes 11.
    return ((value % 100) + 100) % 100;
}

}  // namespace bv::service
