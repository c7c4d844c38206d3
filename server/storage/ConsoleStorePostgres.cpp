// The console's tables and rollup trigger on PostgreSQL: its own connection,
// guarded by a mutex. The trigger function does in plpgsql what the SQLite
// trigger does in SQL, with the same day, group and level rules.
#include <libpq-fe.h>

#include <mutex>

#include "app/ServiceLog.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "STORE";
constexpr std::int64_t kSchemaLockKey = 0x62764353574c4531;  // "bvCSWLE1"

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS console_operators (name TEXT PRIMARY KEY, hash TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_sessions (
    token_hash TEXT PRIMARY KEY, operator TEXT NOT NULL, csrf TEXT NOT NULL, created BIGINT NOT NULL, last_seen BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS console_versions (
    number BIGINT PRIMARY KEY, saved_by TEXT NOT NULL, saved_at TEXT NOT NULL, note TEXT NOT NULL, doc TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_rollouts (
    rid BIGSERIAL PRIMARY KEY, base BIGINT NOT NULL, trial BIGINT NOT NULL, share INTEGER NOT NULL, since TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS console_rollout_now (
    id INTEGER PRIMARY KEY CHECK (id = 1), base BIGINT NOT NULL, trial BIGINT NOT NULL, share INTEGER NOT NULL,
    rid BIGINT NOT NULL, since TEXT NOT NULL);
INSERT INTO console_rollout_now VALUES (1, 0, 0, 0, 0, '') ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS console_pictures (name TEXT PRIMARY KEY, type TEXT NOT NULL, bytes BYTEA NOT NULL);
CREATE TABLE IF NOT EXISTS console_installs (
    stream TEXT PRIMARY KEY, first_day TEXT NOT NULL, last_time TEXT NOT NULL,
    cur_level INTEGER NOT NULL DEFAULT 0, max_level INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS console_daily (
    day TEXT NOT NULL, rid BIGINT NOT NULL, grp INTEGER NOT NULL, name TEXT NOT NULL, level INTEGER NOT NULL,
    n BIGINT NOT NULL, PRIMARY KEY (day, rid, grp, name, level));
CREATE TABLE IF NOT EXISTS console_active (day TEXT NOT NULL, stream TEXT NOT NULL, PRIMARY KEY (day, stream));
CREATE TABLE IF NOT EXISTS console_stop (level INTEGER PRIMARY KEY, n BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS feedback_received ON feedback (received_at);

CREATE OR REPLACE FUNCTION console_rollup() RETURNS trigger LANGUAGE plpgsql AS $fn$
DECLARE
    well_formed BOOLEAN := NEW.event_time ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}';
    d TEXT;
    t TEXT;
    digits CONSTANT TEXT := '0123456789abcdefghijklmnopqrstuvwxyz';
    bucket INTEGER;
    r RECORD;
    g INTEGER := 0;
    lvl INTEGER := 0;
    raw TEXT;
    inst RECORD;
    known BOOLEAN;
BEGIN
    d := CASE WHEN well_formed THEN substr(NEW.event_time, 1, 10) ELSE substr(NEW.received_at, 1, 10) END;
    t := CASE WHEN well_formed THEN substr(NEW.event_time, 1, 19) ELSE NEW.received_at END;
    bucket := ((strpos(digits, substr(NEW.stream, 1, 1)) - 1) * 46656 + (strpos(digits, substr(NEW.stream, 2, 1)) - 1) * 1296
               + (strpos(digits, substr(NEW.stream, 3, 1)) - 1) * 36 + (strpos(digits, substr(NEW.stream, 4, 1)) - 1)) % 100;
    SELECT rid, share INTO r FROM console_rollout_now WHERE id = 1;
    IF r.rid > 0 AND bucket < r.share THEN g := 1; END IF;
    BEGIN
        raw := NEW.params::jsonb ->> 'level_number';
        IF raw ~ '^[0-9]{1,6}$' AND raw::integer BETWEEN 1 AND 100000 THEN lvl := raw::integer; END IF;
    EXCEPTION WHEN others THEN lvl := 0;
    END;
    SELECT * INTO inst FROM console_installs WHERE stream = NEW.stream;
    known := FOUND;
    IF NOT known THEN
        INSERT INTO console_daily VALUES (d, r.rid, g, '$install', 0, 1)
            ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + 1;
    END IF;
    IF NOT known OR (t::timestamp - inst.last_time::timestamp) > interval '30 minutes' THEN
        INSERT INTO console_daily VALUES (d, r.rid, g, '$session', 0, 1)
            ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + 1;
    END IF;
    INSERT INTO console_active VALUES (d, NEW.stream) ON CONFLICT DO NOTHING;
    IF FOUND THEN
        INSERT INTO console_daily VALUES (d, r.rid, g, '$active', 0, 1)
            ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + 1;
    END IF;
    INSERT INTO console_installs (stream, first_day, last_time) VALUES (NEW.stream, d, t)
        ON CONFLICT (stream) DO UPDATE SET last_time = GREATEST(console_installs.last_time, EXCLUDED.last_time);
    IF NEW.name = 'game_play_level' AND lvl > 0 THEN
        IF NOT known OR inst.max_level < lvl THEN
            IF known AND inst.max_level > 0 THEN
                UPDATE console_stop SET n = n - 1 WHERE level = inst.max_level;
            END IF;
            INSERT INTO console_stop VALUES (lvl, 1) ON CONFLICT (level) DO UPDATE SET n = console_stop.n + 1;
        END IF;
        UPDATE console_installs SET cur_level = lvl, max_level = GREATEST(max_level, lvl) WHERE stream = NEW.stream;
    END IF;
    IF NEW.name = 'watch_video' THEN
        lvl := COALESCE((SELECT cur_level FROM console_installs WHERE stream = NEW.stream), 0);
    END IF;
    IF substr(NEW.name, 1, 1) <> '$' THEN
        INSERT INTO console_daily VALUES (d, r.rid, g, NEW.name, lvl, 1)
            ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + 1;
    END IF;
    RETURN NULL;
END
$fn$;
CREATE OR REPLACE TRIGGER console_rollup AFTER INSERT ON analytics_events FOR EACH ROW EXECUTE FUNCTION console_rollup();
)sql";

struct Closer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Closer>;

std::string LikePattern(std::string_view text) {
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

class PostgresConsoleStore final : public ConsoleStore {
public:
    explicit PostgresConsoleStore(PGconn* c) : c_(c) {}
    ~PostgresConsoleStore() override { PQfinish(c_); }

    bool SetUp() {
        std::lock_guard lock(m_);
        if (!Cmd("BEGIN")) return false;
        if (!Ok(Q("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kSchemaLockKey)}), PGRES_TUPLES_OK, "lock") ||
            !Cmd(kSchema)) {
            Cmd("ROLLBACK");
            return false;
        }
        return Cmd("COMMIT");
    }

    bool PutOperator(const std::string& name, const std::string& hash) override {
        std::lock_guard lock(m_);
        return Ok(Q("INSERT INTO console_operators VALUES ($1, $2, $3) ON CONFLICT (name) DO UPDATE SET hash = EXCLUDED.hash",
                    {name, hash, UtcNowText()}), PGRES_COMMAND_OK, "store an operator");
    }
    bool RemoveOperator(const std::string& name) override {
        std::lock_guard lock(m_);
        Result r = Q("DELETE FROM console_operators WHERE name = $1", {name});
        if (!Ok(r, PGRES_COMMAND_OK, "remove an operator")) return false;
        const bool removed = std::string_view(PQcmdTuples(r.get())) != "0";
        Ok(Q("DELETE FROM console_sessions WHERE operator = $1", {name}), PGRES_COMMAND_OK, "end sessions");
        return removed;
    }
    std::optional<std::string> OperatorHash(const std::string& name) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT hash FROM console_operators WHERE name = $1", {name});
        if (!Ok(r, PGRES_TUPLES_OK, "read an operator") || PQntuples(r.get()) != 1) return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    }

    bool AddSession(const std::string& key, const SessionRow& s) override {
        std::lock_guard lock(m_);
        return Ok(Q("INSERT INTO console_sessions VALUES ($1, $2, $3, $4::bigint, $5::bigint)",
                    {key, s.operatorName, s.csrf, std::to_string(s.created), std::to_string(s.lastSeen)}),
                  PGRES_COMMAND_OK, "store a session");
    }
    std::optional<SessionRow> FindSession(const std::string& key) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT operator, csrf, created, last_seen FROM console_sessions WHERE token_hash = $1", {key});
        if (!Ok(r, PGRES_TUPLES_OK, "read a session") || PQntuples(r.get()) != 1) return std::nullopt;
        return SessionRow{PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1), std::stoll(PQgetvalue(r.get(), 0, 2)),
                          std::stoll(PQgetvalue(r.get(), 0, 3))};
    }
    void TouchSession(const std::string& key, std::int64_t now) override {
        std::lock_guard lock(m_);
        Ok(Q("UPDATE console_sessions SET last_seen = $2::bigint WHERE token_hash = $1", {key, std::to_string(now)}),
           PGRES_COMMAND_OK, "touch a session");
    }
    void RemoveSession(const std::string& key) override {
        std::lock_guard lock(m_);
        Ok(Q("DELETE FROM console_sessions WHERE token_hash = $1", {key}), PGRES_COMMAND_OK, "end a session");
    }
    void RemoveSessionsOf(const std::string& name) override {
        std::lock_guard lock(m_);
        Ok(Q("DELETE FROM console_sessions WHERE operator = $1", {name}), PGRES_COMMAND_OK, "end sessions");
    }
    void RemoveIdleSessions(std::int64_t before) override {
        std::lock_guard lock(m_);
        Ok(Q("DELETE FROM console_sessions WHERE last_seen < $1::bigint", {std::to_string(before)}), PGRES_COMMAND_OK,
           "end idle sessions");
    }

    std::int64_t HeadVersion() override {
        std::lock_guard lock(m_);
        return Head();
    }
    SaveOutcome SaveVersion(std::int64_t expectedHead, SettingsVersion& v) override {
        std::lock_guard lock(m_);
        Reconnect();
        // The lock on the table makes read-the-head-then-insert one step across services.
        if (!Cmd("BEGIN") || !Cmd("LOCK TABLE console_versions IN EXCLUSIVE MODE")) return Cmd("ROLLBACK"), SaveOutcome::Failed;
        const std::int64_t head = Head();
        if (head < 0) return Cmd("ROLLBACK"), SaveOutcome::Failed;
        if (head != expectedHead) return Cmd("ROLLBACK"), SaveOutcome::Conflict;
        v.number = head + 1;
        v.savedAt = UtcNowText();
        if (!Ok(Q("INSERT INTO console_versions VALUES ($1::bigint, $2, $3, $4, $5)",
                  {std::to_string(v.number), v.savedBy, v.savedAt, v.note, v.doc}), PGRES_COMMAND_OK, "store a version") ||
            !Cmd("COMMIT")) {
            Cmd("ROLLBACK");
            return SaveOutcome::Failed;
        }
        return SaveOutcome::Saved;
    }
    std::optional<SettingsVersion> GetVersion(std::int64_t number) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT number, saved_by, saved_at, note, doc FROM console_versions WHERE number = $1::bigint",
                     {std::to_string(number)});
        if (!Ok(r, PGRES_TUPLES_OK, "read a version") || PQntuples(r.get()) != 1) return std::nullopt;
        return SettingsVersion{std::stoll(PQgetvalue(r.get(), 0, 0)), PQgetvalue(r.get(), 0, 1), PQgetvalue(r.get(), 0, 2),
                               PQgetvalue(r.get(), 0, 3), PQgetvalue(r.get(), 0, 4)};
    }
    std::vector<SettingsVersion> ListVersions(std::size_t limit) override {
        std::lock_guard lock(m_);
        std::vector<SettingsVersion> out;
        Result r = Q("SELECT number, saved_by, saved_at, note FROM console_versions ORDER BY number DESC LIMIT $1::bigint",
                     {std::to_string(limit)});
        if (!Ok(r, PGRES_TUPLES_OK, "list versions")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.push_back({std::stoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                           PQgetvalue(r.get(), i, 3), ""});
        return out;
    }
    RolloutState Rollout() override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT base, trial, share, rid, since FROM console_rollout_now WHERE id = 1", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read the rollout") || PQntuples(r.get()) != 1) return {};
        return Row(r.get(), 0);
    }
    bool SetRollout(std::int64_t base, std::int64_t trial, int share) override {
        std::lock_guard lock(m_);
        Reconnect();
        if (!Cmd("BEGIN")) return false;
        Result now = Q("SELECT base, trial, share, rid, since FROM console_rollout_now WHERE id = 1 FOR UPDATE", {});
        if (!Ok(now, PGRES_TUPLES_OK, "read the rollout") || PQntuples(now.get()) != 1) return Cmd("ROLLBACK"), false;
        RolloutState s = Row(now.get(), 0);
        std::int64_t rid = s.rid;
        std::string since = s.since;
        if (!(trial > 0 && share > 0)) {
            trial = 0, share = 0, rid = 0, since.clear();
        } else if (trial != s.trial || share != s.share) {
            since = UtcNowText();
            Result add = Q("INSERT INTO console_rollouts (base, trial, share, since) VALUES ($1::bigint, $2::bigint, $3::integer, $4) "
                           "RETURNING rid", {std::to_string(base), std::to_string(trial), std::to_string(share), since});
            if (!Ok(add, PGRES_TUPLES_OK, "store a rollout")) return Cmd("ROLLBACK"), false;
            rid = std::stoll(PQgetvalue(add.get(), 0, 0));
        }
        if (!Ok(Q("UPDATE console_rollout_now SET base = $1::bigint, trial = $2::bigint, share = $3::integer, rid = $4::bigint, "
                  "since = $5 WHERE id = 1",
                  {std::to_string(base), std::to_string(trial), std::to_string(share), std::to_string(rid), since}),
                PGRES_COMMAND_OK, "set the rollout") ||
            !Cmd("COMMIT")) {
            Cmd("ROLLBACK");
            return false;
        }
        return true;
    }
    std::vector<RolloutState> ListRollouts(std::size_t limit) override {
        std::lock_guard lock(m_);
        std::vector<RolloutState> out;
        Result r = Q("SELECT base, trial, share, rid, since FROM console_rollouts ORDER BY rid DESC LIMIT $1::bigint",
                     {std::to_string(limit)});
        if (!Ok(r, PGRES_TUPLES_OK, "list rollouts")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(Row(r.get(), i));
        return out;
    }

    bool PutPicture(const std::string& name, const std::string& type, const std::string& bytes) override {
        std::lock_guard lock(m_);
        Reconnect();
        const char* values[] = {name.c_str(), type.c_str(), bytes.data()};
        const int lengths[] = {0, 0, static_cast<int>(bytes.size())};
        const int formats[] = {0, 0, 1};
        Result r(PQexecParams(c_, "INSERT INTO console_pictures VALUES ($1, $2, $3::bytea) ON CONFLICT (name) DO NOTHING", 3,
                              nullptr, values, lengths, formats, 0));
        return Ok(r, PGRES_COMMAND_OK, "store a picture");
    }
    std::optional<std::pair<std::string, std::string>> GetPicture(const std::string& name) override {
        std::lock_guard lock(m_);
        Reconnect();
        const char* values[] = {name.c_str()};
        Result r(PQexecParams(c_, "SELECT type, bytes FROM console_pictures WHERE name = $1", 1, nullptr, values, nullptr,
                              nullptr, 1));
        if (!Ok(r, PGRES_TUPLES_OK, "read a picture") || PQntuples(r.get()) != 1) return std::nullopt;
        return std::make_pair(std::string(PQgetvalue(r.get(), 0, 0), static_cast<std::size_t>(PQgetlength(r.get(), 0, 0))),
                              std::string(PQgetvalue(r.get(), 0, 1), static_cast<std::size_t>(PQgetlength(r.get(), 0, 1))));
    }

    std::vector<CountRow> Counts(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                                 std::int64_t rid, bool byDay, bool byLevel) override {
        std::lock_guard lock(m_);
        std::vector<CountRow> out;
        // The names as one text[] parameter: {"a","b"} with quotes escaped.
        std::string list = "{";
        for (std::size_t i = 0; i < names.size(); ++i) {
            list += i ? ",\"" : "\"";
            for (char c : names[i]) {
                if (c == '"' || c == '\\') list += '\\';
                list += c;
            }
            list += '"';
        }
        list += "}";
        const std::string sql = std::string("SELECT ") + (byDay ? "day" : "''") + ", " + (rid >= 0 ? "grp" : "0") + ", name, " +
                                (byLevel ? "level" : "0") +
                                ", SUM(n) FROM console_daily WHERE day BETWEEN $1 AND $2 AND name = ANY($3::text[])" +
                                (rid >= 0 ? " AND rid = $4::bigint" : "") + " GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4";
        std::vector<std::string> params = {from, to, list};
        if (rid >= 0) params.push_back(std::to_string(rid));
        Result r = Q(sql.c_str(), params);
        if (!Ok(r, PGRES_TUPLES_OK, "read the rollups")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.push_back({PQgetvalue(r.get(), i, 0), std::stoi(PQgetvalue(r.get(), i, 1)), PQgetvalue(r.get(), i, 2),
                           std::stoi(PQgetvalue(r.get(), i, 3)), std::stoll(PQgetvalue(r.get(), i, 4))});
        return out;
    }
    std::vector<std::pair<int, std::int64_t>> StopLevels() override {
        std::lock_guard lock(m_);
        std::vector<std::pair<int, std::int64_t>> out;
        Result r = Q("SELECT level, n FROM console_stop WHERE n > 0 ORDER BY level", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read stop levels")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.emplace_back(std::stoi(PQgetvalue(r.get(), i, 0)), std::stoll(PQgetvalue(r.get(), i, 1)));
        return out;
    }

    std::vector<FeedbackRow> SearchFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        std::vector<FeedbackRow> out;
        Result r = Q("SELECT id, received_at, kind, package_id, device_id, version, star, message FROM feedback "
                     "WHERE ($1 = '' OR kind = $1) AND ($2 = '%%' OR message LIKE $2 OR device_id LIKE $2 OR version LIKE $2) "
                     "ORDER BY id DESC LIMIT $3::bigint OFFSET $4::bigint",
                     {q.kind, LikePattern(q.text), std::to_string(q.limit), std::to_string(q.offset)});
        if (!Ok(r, PGRES_TUPLES_OK, "search feedback")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            FeedbackRow f{std::stoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                          PQgetvalue(r.get(), i, 3), PQgetvalue(r.get(), i, 4), PQgetvalue(r.get(), i, 5),
                          PQgetvalue(r.get(), i, 7), std::nullopt};
            if (!PQgetisnull(r.get(), i, 6)) f.star = std::stoi(PQgetvalue(r.get(), i, 6));
            out.push_back(std::move(f));
        }
        return out;
    }
    std::int64_t CountFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT COUNT(*) FROM feedback WHERE ($1 = '' OR kind = $1) AND ($2 = '%%' OR message LIKE $2 OR "
                     "device_id LIKE $2 OR version LIKE $2)", {q.kind, LikePattern(q.text)});
        if (!Ok(r, PGRES_TUPLES_OK, "count feedback")) return 0;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }
    std::vector<StarCount> FeedbackStars(const std::string& from, const std::string& to) override {
        std::lock_guard lock(m_);
        std::vector<StarCount> out;
        Result r = Q("SELECT kind, star, COUNT(*) FROM feedback WHERE received_at >= $1 AND received_at < $2 "
                     "GROUP BY kind, star ORDER BY kind, star", {from, to + " 99"});
        if (!Ok(r, PGRES_TUPLES_OK, "count stars")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            StarCount c{PQgetvalue(r.get(), i, 0), std::nullopt, std::stoll(PQgetvalue(r.get(), i, 2))};
            if (!PQgetisnull(r.get(), i, 1)) c.star = std::stoi(PQgetvalue(r.get(), i, 1));
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    static RolloutState Row(PGresult* r, int i) {
        return {std::stoll(PQgetvalue(r, i, 0)), std::stoll(PQgetvalue(r, i, 1)), std::stoi(PQgetvalue(r, i, 2)),
                std::stoll(PQgetvalue(r, i, 3)), PQgetvalue(r, i, 4)};
    }
    std::int64_t Head() {
        Result r = Q("SELECT COALESCE(MAX(number), 0) FROM console_versions", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read the head version")) return -1;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }
    void Reconnect() {
        if (PQstatus(c_) == CONNECTION_OK) return;
        LogWarning(kTag, "postgresql: the console's connection was lost; reconnecting");
        PQreset(c_);
    }
    Result Q(const char* sql, const std::vector<std::string>& params) {
        Reconnect();
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(PQexecParams(c_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }
    bool Cmd(const char* sql) {
        Result r(PQexec(c_, sql));
        return Ok(r, PGRES_COMMAND_OK, sql);
    }
    bool Ok(const Result& r, ExecStatusType wanted, std::string_view what) {
        if (r && PQresultStatus(r.get()) == wanted) return true;
        std::string why = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "postgresql: " + std::string(what.substr(0, 60)) + ": " + why);
        return false;
    }

    PGconn* c_;
    std::mutex m_;
};

}  // namespace

std::unique_ptr<ConsoleStore> OpenPostgresConsoleStore(const std::string& connection) {
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        std::string why = conn ? PQerrorMessage(conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "the console cannot connect to PostgreSQL: " + why);
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    auto store = std::make_unique<PostgresConsoleStore>(conn);
    if (!store->SetUp()) return nullptr;
    return store;
}

}  // namespace bv::service
