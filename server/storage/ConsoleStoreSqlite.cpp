// The console's tables and rollup trigger on SQLite: its own connection to the
// service's database file (WAL lets it read while the Storage writes).
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <tuple>

#include "app/ServiceLog.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "STORE";

// The day of an event: the game's own local date when the time it sent is
// well formed, else the day the service received it.
#define BV_DAY "(CASE WHEN NEW.event_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]*' " \
               "THEN substr(NEW.event_time, 1, 10) ELSE substr(NEW.received_at, 1, 10) END)"
#define BV_TIME "(CASE WHEN NEW.event_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]*' " \
                "THEN substr(NEW.event_time, 1, 19) ELSE NEW.received_at END)"
#define BV_DIGIT(i) "(instr('0123456789abcdefghijklmnopqrstuvwxyz', substr(NEW.stream, " #i ", 1)) - 1)"
#define BV_BUCKET "((" BV_DIGIT(1) " * 46656 + " BV_DIGIT(2) " * 1296 + " BV_DIGIT(3) " * 36 + " BV_DIGIT(4) ") % 100)"
#define BV_GROUP "(CASE WHEN r.rid > 0 AND " BV_BUCKET " < r.share THEN 1 ELSE 0 END)"
#define BV_LEVEL "(CASE WHEN json_valid(NEW.params) AND CAST(json_extract(NEW.params, '$.level_number') AS INTEGER) BETWEEN 1 AND 100000 " \
                 "THEN CAST(json_extract(NEW.params, '$.level_number') AS INTEGER) ELSE 0 END)"
#define BV_COUNT(NAME, LEVEL, WHERE)                                                                  \
    "INSERT INTO console_daily (day, rid, grp, name, level, n) SELECT " BV_DAY ", r.rid, " BV_GROUP \
    ", " NAME ", " LEVEL ", 1 FROM console_rollout_now r WHERE " WHERE                                \
    " ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = n + 1;\n"

constexpr const char* kSchema =
    R"sql(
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
CREATE TRIGGER IF NOT EXISTS console_rollup AFTER INSERT ON analytics_events BEGIN
)sql"
    BV_COUNT("'$install'", "0", "NOT EXISTS (SELECT 1 FROM console_installs i WHERE i.stream = NEW.stream)")
    BV_COUNT("'$session'", "0",
             "NOT EXISTS (SELECT 1 FROM console_installs i WHERE i.stream = NEW.stream) OR EXISTS (SELECT 1 FROM "
             "console_installs i WHERE i.stream = NEW.stream AND julianday(" BV_TIME ") - julianday(i.last_time) > 30.0 / 1440)")
    BV_COUNT("'$active'", "0", "NOT EXISTS (SELECT 1 FROM console_active a WHERE a.day = " BV_DAY " AND a.stream = NEW.stream)")
    "INSERT OR IGNORE INTO console_active (day, stream) VALUES (" BV_DAY ", NEW.stream);\n"
    "INSERT INTO console_installs (stream, first_day, last_time) VALUES (NEW.stream, " BV_DAY ", " BV_TIME ") "
    "ON CONFLICT (stream) DO UPDATE SET last_time = max(last_time, excluded.last_time);\n"
    // The highest level started: the stop level moves from the old to the new.
    "UPDATE console_stop SET n = n - 1 WHERE NEW.name = 'game_play_level' AND level = (SELECT max_level FROM "
    "console_installs WHERE stream = NEW.stream AND max_level > 0 AND max_level < " BV_LEVEL ");\n"
    "INSERT INTO console_stop (level, n) SELECT " BV_LEVEL ", 1 FROM console_installs WHERE NEW.name = 'game_play_level' "
    "AND stream = NEW.stream AND max_level < " BV_LEVEL " ON CONFLICT (level) DO UPDATE SET n = n + 1;\n"
    "UPDATE console_installs SET cur_level = " BV_LEVEL ", max_level = max(max_level, " BV_LEVEL ") "
    "WHERE stream = NEW.stream AND NEW.name = 'game_play_level' AND " BV_LEVEL " > 0;\n"
    // A continue has no level of its own: it is the level being played.
    BV_COUNT("NEW.name",
             "(CASE WHEN NEW.name = 'watch_video' THEN (SELECT cur_level FROM console_installs WHERE stream = NEW.stream) "
             "ELSE " BV_LEVEL " END)",
             "substr(NEW.name, 1, 1) <> '$'")
    "END;\n";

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
    std::string Col(int i) const {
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
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

class SqliteConsoleStore final : public ConsoleStore {
public:
    explicit SqliteConsoleStore(sqlite3* db) : db_(db) {}
    ~SqliteConsoleStore() override { sqlite3_close(db_); }

    bool PutOperator(const std::string& name, const std::string& hash) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "INSERT INTO console_operators (name, hash, created_at) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (name) DO UPDATE SET hash = excluded.hash");
        return Done(s.Text(1, name).Text(2, hash).Text(3, UtcNowText()), "store an operator");
    }
    bool RemoveOperator(const std::string& name) override {
        std::lock_guard lock(m_);
        Stmt s(db_, "DELETE FROM console_operators WHERE name = ?1");
        if (!Done(s.Text(1, name), "remove an operator")) return false;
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
        if (head < 0) return Exec("ROLLBACK"), SaveOutcome::Failed;
        if (head != expectedHead) return Exec("ROLLBACK"), SaveOutcome::Conflict;
        v.number = head + 1;
        v.savedAt = UtcNowText();
        Stmt s(db_, "INSERT INTO console_versions (number, saved_by, saved_at, note, doc) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!Done(s.Int(1, v.number).Text(2, v.savedBy).Text(3, v.savedAt).Text(4, v.note).Text(5, v.doc),
                  "store a settings version") ||
            !Exec("COMMIT")) {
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
    bool SetRollout(std::int64_t base, std::int64_t trial, int share) override {
        std::lock_guard lock(m_);
        if (!Exec("BEGIN IMMEDIATE")) return false;
        Stmt now(db_, "SELECT trial, share, rid, since FROM console_rollout_now WHERE id = 1");
        if (now.Step() != SQLITE_ROW) return Exec("ROLLBACK"), false;
        std::int64_t rid = now.ColInt(2);
        std::string since = now.Col(3);
        const bool trialOn = trial > 0 && share > 0;
        if (!trialOn) {
            trial = 0, share = 0, rid = 0, since.clear();
        } else if (trial != now.ColInt(0) || share != now.ColInt(1)) {
            since = UtcNowText();
            Stmt add(db_, "INSERT INTO console_rollouts (base, trial, share, since) VALUES (?1, ?2, ?3, ?4)");
            if (!Done(add.Int(1, base).Int(2, trial).Int(3, share).Text(4, since), "store a rollout"))
                return Exec("ROLLBACK"), false;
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

    std::vector<CountRow> Counts(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                                 std::int64_t rid, bool byDay, bool byLevel) override {
        std::lock_guard lock(m_);
        std::vector<CountRow> out;
        // The names go through a JSON array parameter: one statement for any list.
        std::string list = "[";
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
        if (rid >= 0) s.Int(4, rid);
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
        s.Text(1, q.kind).Text(2, LikePattern(q.text)).Int(3, static_cast<std::int64_t>(q.limit))
            .Int(4, static_cast<std::int64_t>(q.offset));
        while (s.Step() == SQLITE_ROW) {
            FeedbackRow r{s.ColInt(0), s.Col(1), s.Col(2), s.Col(3), s.Col(4), s.Col(5), s.Col(7), std::nullopt};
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
        s.Text(1, from).Text(2, to + " 99");
        while (s.Step() == SQLITE_ROW) {
            StarCount c{s.Col(0), std::nullopt, s.ColInt(2)};
            if (!s.Null(1)) c.star = static_cast<int>(s.ColInt(1));
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    std::int64_t HeadLocked() {
        Stmt s(db_, "SELECT COALESCE(MAX(number), 0) FROM console_versions");
        return s.Step() == SQLITE_ROW ? s.ColInt(0) : -1;
    }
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
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        LogError(kTag, "cannot open '" + file.string() + "' for the console: " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        LogError(kTag, "cannot set up the console's tables in '" + file.string() + "': " + (error ? error : "unknown error"));
        sqlite3_free(error);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteConsoleStore>(db);
}

int InstallBucket(std::string_view id) {
    static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t d = i < id.size() ? kDigits.find(id[i]) : std::string_view::npos;
        // instr() gives 0 for a character it does not find, so the digit is -1.
        value = value * 36 + (d == std::string_view::npos ? -1 : static_cast<int>(d));
    }
    return ((value % 100) + 100) % 100;
}

}  // namespace bv::service
