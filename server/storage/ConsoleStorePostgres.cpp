// The console's tables and rollup fold on PostgreSQL: its own connection,
// guarded by a mutex. The fold does set-wise in SQL what the SQLite store's
// fold does event by event, with the same day, group and level rules.
#include <libpq-fe.h>

#include <mutex>
#include <random>

#include "app/ServiceLog.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::service {
namespace {

// Keeps the console's data in PostgreSQL and turns queued analytics events into counts.
// OpenPostgresConsoleStore connects, runs the schema script and returns a store only when both
// worked. Public calls take the mutex and then send their SQL through a few private helpers, which
// expect it to be held and log what fails. Work that must be one step across services runs in a
// transaction under a table, row or advisory lock. The two readers of the rollups fold the queue
// first, part by part, and then read the small count tables.
constexpr std::string_view kTag = "STORE";
constexpr std::int64_t kSchemaLockKey = 0x62764353574c4531;  // "bvCSWLE1"
// The part number is added, so parts 0 to 7 use eight neighbouring keys. Services sharing a
// database must agree on these keys, or two of them could fold the same part at once.
constexpr std::int64_t kFoldLockKey = 0x63764661c46f6c30;   // + part: one fold of a part at a time, across services
// Must match the "& 7" in console_queue_batch, which gives 0 to 7 for negative hashes too. With 4
// here, the rows of parts 4 to 7 would stay in the queue for good.
constexpr int kFoldParts = 8;                                // as the queue trigger splits the installs
// Counts queue rows, not events: an insert with events of three installs queues three rows, each
// with all the sequence numbers of its install.
constexpr int kFoldBatches = 200;                            // queued batches per fold transaction

// Runs at each start, so every statement must be harmless when repeated. The feedback and
// analytics_events tables must exist already, for the index and the trigger. In the fold, a stream
// starting with "00a5" gives 10 * 36 + 5 = 365, so its number is 65: in the trial group (1) at
// share 70, outside it (0) at share 65. The trigger comes last because it needs its function, and
// because Cmd judges the script by the result of its final statement.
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

-- The insert only queues: one row per batch with the keys of the events it
-- stored (never the duplicates) and the rollout in force. Rolling up in the
-- insert itself cost ~2 ms of the database's time per 100-event batch, the
-- limit of ingest however many services fed it; folded later in bulk, one
-- fold at a time, the same work costs a fraction and runs beside the inserts.
-- The installs are split into 8 parts by their stream, each folded on its
-- own (one fold at a time per part), so that several folds can keep up with
-- several services. Emptied as it is folded: vacuumed often.
CREATE TABLE IF NOT EXISTS console_fold_queue (
    id BIGSERIAL PRIMARY KEY, part SMALLINT NOT NULL, rid BIGINT NOT NULL, stream TEXT NOT NULL, seqs BIGINT[] NOT NULL)
    WITH (autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 5000);
CREATE INDEX IF NOT EXISTS console_fold_queue_part ON console_fold_queue (part, id);
CREATE OR REPLACE FUNCTION console_queue_batch() RETURNS trigger LANGUAGE plpgsql AS $fn$
BEGIN
    INSERT INTO console_fold_queue (part, rid, stream, seqs)
    SELECT hashtext(stream) & 7, (SELECT rid FROM console_rollout_now WHERE id = 1), stream, array_agg(seq)
    FROM added GROUP BY stream;
    RETURN NULL;
END
$fn$;

-- Folds the oldest `batches` queued rows of one part (a row: a batch's
-- events of one install) into the rollups and removes them from the queue, in
-- the caller's transaction: the counts and the queue move together, so a fold
-- cut short (a kill, a lost connection) counts nothing and a later one takes
-- the same rows again. The caller holds the part's fold lock: an install's
-- events are folded one fold at a time, each seeing what the one before it
-- wrote. A batch committed late (a slow transaction) is simply a later queue
-- row. Returns the number of rows taken. Within an install the events go in
-- seq order, as it made them.
DROP FUNCTION IF EXISTS console_fold_events(integer);
CREATE OR REPLACE FUNCTION console_fold_events(fold_part integer, batches integer) RETURNS bigint LANGUAGE sql
-- Each key is looked up once: a cache of lookups would only cost.
SET enable_memoize = off AS $fold$
    WITH q AS (
        DELETE FROM console_fold_queue WHERE id = ANY (ARRAY(
            SELECT id FROM console_fold_queue WHERE part = fold_part ORDER BY part, id LIMIT batches))
        RETURNING rid, stream, seqs),
    -- Per install: its rollout group (from the install id, as the service computes it).
    s AS MATERIALIZED (
        SELECT q.stream, q.rid, q.seqs,
               CASE WHEN q.rid > 0 AND
                    ((strpos('0123456789abcdefghijklmnopqrstuvwxyz', substr(q.stream, 1, 1)) - 1) * 46656
                     + (strpos('0123456789abcdefghijklmnopqrstuvwxyz', substr(q.stream, 2, 1)) - 1) * 1296
                     + (strpos('0123456789abcdefghijklmnopqrstuvwxyz', substr(q.stream, 3, 1)) - 1) * 36
                     + (strpos('0123456789abcdefghijklmnopqrstuvwxyz', substr(q.stream, 4, 1)) - 1)) % 100
                    < COALESCE(r.share, 0) THEN 1 ELSE 0 END AS g
        FROM q LEFT JOIN console_rollouts r ON q.rid > 0 AND r.rid = q.rid),
    -- Materialized so that each test below runs once an event.
    raw AS MATERIALIZED (
        SELECT a.stream, a.seq, a.name, s.rid, s.g,
               CASE WHEN a.event_time ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
                    THEN substr(a.event_time, 1, 19) ELSE a.received_at END AS t,
               -- The service stores params as its own dump of a parsed object;
               -- \u0000 cannot become text, which leaves such an event without a level.
               CASE WHEN strpos(a.params, '"level_number"') > 0 AND strpos(a.params, '\u0000') = 0
                    THEN a.params::json ->> 'level_number' END AS lv
        -- Each install's events through the key (OFFSET 0: never a scan of the whole table).
        FROM s CROSS JOIN LATERAL (SELECT * FROM analytics_events e WHERE e.stream = s.stream AND e.seq = ANY (s.seqs)
                                   OFFSET 0) a),
    ev AS MATERIALIZED (
        SELECT x.stream, x.seq, x.name, substr(x.t, 1, 10) AS d, x.t,
               CASE WHEN x.lv ~ '^[0-9]{1,6}$' AND x.lv::integer BETWEEN 1 AND 100000 THEN x.lv::integer ELSE 0 END AS lvl,
               x.rid, x.g,
               i.stream IS NOT NULL AS known_before, i.last_time AS prior_last, COALESCE(i.cur_level, 0) AS prior_cur,
               COALESCE(i.max_level, 0) AS prior_max,
               row_number() OVER (PARTITION BY x.stream ORDER BY x.seq) AS pos
        FROM raw x LEFT JOIN console_installs i ON i.stream = x.stream),
    seqd AS (
        SELECT e.*,
               GREATEST(e.prior_last, max(e.t) OVER w) AS last_before,
               -- The level being played when a continue comes: the last level started before it.
               max(CASE WHEN e.name = 'game_play_level' AND e.lvl > 0 THEN e.seq END) OVER w AS played_seq
        FROM ev e
        WINDOW w AS (PARTITION BY e.stream ORDER BY e.seq ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING)),
    counted AS (
        -- Events under their own names (a continue on the level being played).
        SELECT e.d, e.rid, e.g, e.name, e.lvl AS level FROM seqd e WHERE substr(e.name, 1, 1) <> '$' AND e.name <> 'watch_video'
        UNION ALL
        SELECT e.d, e.rid, e.g, e.name, COALESCE(p.lvl, e.prior_cur)
        FROM seqd e LEFT JOIN ev p ON p.stream = e.stream AND p.seq = e.played_seq WHERE e.name = 'watch_video'
        UNION ALL
        SELECT e.d, e.rid, e.g, '$install', 0 FROM seqd e WHERE NOT e.known_before AND e.pos = 1
        UNION ALL
        SELECT e.d, e.rid, e.g, '$session', 0 FROM seqd e
        WHERE (NOT e.known_before AND e.pos = 1) OR (e.t::timestamp - e.last_before::timestamp) > interval '30 minutes'),
    active AS (
        INSERT INTO console_active SELECT DISTINCT d, stream FROM ev ORDER BY 1, 2 ON CONFLICT DO NOTHING
        RETURNING day, stream),
    per_install AS (
        SELECT e.stream, min(e.d) FILTER (WHERE e.pos = 1) AS first_day, max(e.t) AS last_t,
               COALESCE((array_agg(e.lvl ORDER BY e.seq DESC) FILTER (WHERE e.name = 'game_play_level' AND e.lvl > 0))[1], 0)
                   AS cur,
               COALESCE(max(e.lvl) FILTER (WHERE e.name = 'game_play_level'), 0) AS top,
               bool_or(e.known_before) AS known, max(e.prior_max) AS prior_max
        FROM ev e GROUP BY e.stream),
    installs AS (
        INSERT INTO console_installs (stream, first_day, last_time, cur_level, max_level)
        SELECT stream, first_day, last_t, cur, top FROM per_install ORDER BY stream
        ON CONFLICT (stream) DO UPDATE SET last_time = GREATEST(console_installs.last_time, EXCLUDED.last_time),
            cur_level = CASE WHEN EXCLUDED.cur_level > 0 THEN EXCLUDED.cur_level ELSE console_installs.cur_level END,
            max_level = GREATEST(console_installs.max_level, EXCLUDED.max_level)
        RETURNING 1),
    -- The highest level started moves the install's stop level from the old to the new.
    stop_moves AS (
        SELECT level, sum(delta) AS delta FROM (
            SELECT top AS level, 1 AS delta FROM per_install WHERE top > prior_max
            UNION ALL
            SELECT prior_max, -1 FROM per_install WHERE top > prior_max AND known AND prior_max > 0) m
        GROUP BY level),
    stops AS (
        INSERT INTO console_stop SELECT level, delta FROM stop_moves WHERE delta <> 0 ORDER BY level
        ON CONFLICT (level) DO UPDATE SET n = console_stop.n + EXCLUDED.n RETURNING 1),
    daily AS (
        INSERT INTO console_daily (day, rid, grp, name, level, n)
        SELECT day, rid, grp, name, level, count(*) FROM (
            SELECT d AS day, rid, g AS grp, name, level FROM counted
            UNION ALL
            -- An active install counts under the rollout of its first event that day.
            SELECT a.day, e.rid, e.g, '$active', 0 FROM active a
            JOIN (SELECT DISTINCT ON (stream, d) stream, d, rid, g FROM ev ORDER BY stream, d, seq) e
                ON e.stream = a.stream AND e.d = a.day) c
        GROUP BY day, rid, grp, name, level ORDER BY day, rid, grp, name, level
        ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + EXCLUDED.n RETURNING 1)
    SELECT count(*) FROM q;
$fold$;

-- From an earlier service: the rollups made in the insert (per event, then
-- per batch with counters appended to side tables). Their counts so far stay;
-- what the side tables still hold is added in, and the insert only queues.
DROP TRIGGER IF EXISTS console_rollup ON analytics_events;
DROP FUNCTION IF EXISTS console_rollup();
DROP TRIGGER IF EXISTS console_rollup_batch ON analytics_events;
DROP FUNCTION IF EXISTS console_rollup_batch();
DO $old$
BEGIN
    IF to_regclass('console_daily_new') IS NOT NULL THEN
        WITH moved AS (DELETE FROM console_daily_new RETURNING *)
        INSERT INTO console_daily SELECT day, rid, grp, name, level, sum(n) FROM moved
        GROUP BY day, rid, grp, name, level
        ON CONFLICT (day, rid, grp, name, level) DO UPDATE SET n = console_daily.n + EXCLUDED.n;
        DROP TABLE console_daily_new;
    END IF;
    IF to_regclass('console_stop_new') IS NOT NULL THEN
        WITH moved AS (DELETE FROM console_stop_new RETURNING *)
        INSERT INTO console_stop SELECT level, sum(n) FROM moved GROUP BY level
        ON CONFLICT (level) DO UPDATE SET n = console_stop.n + EXCLUDED.n;
        DROP TABLE console_stop_new;
    END IF;
END
$old$;
DROP FUNCTION IF EXISTS console_fold();
CREATE OR REPLACE TRIGGER console_queue_batch AFTER INSERT ON analytics_events REFERENCING NEW TABLE AS added
    FOR EACH STATEMENT EXECUTE FUNCTION console_queue_batch();
)sql";

// Lets a unique_ptr free each libpq result. The strings PQgetvalue returns live inside the result,
// so they must be copied before it goes.
struct Closer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Closer>;

// Builds a "contains" pattern in which the user's own wildcards are plain characters: "50%_a"
// becomes "%50\%\_a%". Backslash is PostgreSQL's default LIKE escape. Empty text, and no other,
// gives "%%", which the feedback queries test for to skip the text condition.
std::string LikePattern(std::string_view text) {
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

// Owns the connection from construction on. The mutex is not recursive, so a public method must
// not call another public one; shared steps belong in the private helpers, as Head does for
// HeadVersion and SaveVersion.
class PostgresConsoleStore final : public ConsoleStore {
public:
    explicit PostgresConsoleStore(PGconn* c) : c_(c) {}
    ~PostgresConsoleStore() override { PQfinish(c_); }

    // Creates or updates everything in one transaction, so a script that fails halfway leaves the
    // database as it was. Called once, before the store is handed out.
    bool SetUp() {
        std::lock_guard lock(m_);
        if (!Cmd("BEGIN")) return false;
        // Services starting together take turns here, since two CREATE ... IF NOT EXISTS of the
        // same name can still collide when run at the same moment. The lock ends with the
        // transaction, whichever way that goes.
        if (!Ok(Q("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kSchemaLockKey)}), PGRES_TUPLES_OK, "lock") ||
            !Cmd(kSchema)) {
            Cmd("ROLLBACK");
            return false;
        }
        return Cmd("COMMIT");
    }

    // For a name that exists only the hash is replaced; created_at keeps its first value. Sessions
    // already open are left as they are.
    bool PutOperator(const std::string& name, const std::string& hash) override {
        std::lock_guard lock(m_);
        return Ok(Q("INSERT INTO console_operators VALUES ($1, $2, $3) ON CONFLICT (name) DO UPDATE SET hash = EXCLUDED.hash",
                    {name, hash, UtcNowText()}), PGRES_COMMAND_OK, "store an operator");
    }
    // Returns whether an operator row went, whatever the second statement does. Sessions under the
    // name are deleted even when no such operator was found, but not when the first DELETE failed.
    bool RemoveOperator(const std::string& name) override {
        std::lock_guard lock(m_);
        Result r = Q("DELETE FROM console_operators WHERE name = $1", {name});
        if (!Ok(r, PGRES_COMMAND_OK, "remove an operator")) return false;
        // libpq gives the number of affected rows as text; name is the primary key, so this is "0"
        // or "1".
        const bool removed = std::string_view(PQcmdTuples(r.get())) != "0";
        Ok(Q("DELETE FROM console_sessions WHERE operator = $1", {name}), PGRES_COMMAND_OK, "end sessions");
        return removed;
    }
    // An unknown name and a failed query both give nullopt; only the failure is logged.
    std::optional<std::string> OperatorHash(const std::string& name) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT hash FROM console_operators WHERE name = $1", {name});
        if (!Ok(r, PGRES_TUPLES_OK, "read an operator") || PQntuples(r.get()) != 1) return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    }

    // A plain insert: a key already present breaks the primary key, is logged and gives false, so
    // an existing session is never overwritten.
    bool AddSession(const std::string& key, const SessionRow& s) override {
        std::lock_guard lock(m_);
        return Ok(Q("INSERT INTO console_sessions VALUES ($1, $2, $3, $4::bigint, $5::bigint)",
                    {key, s.operatorName, s.csrf, std::to_string(s.created), std::to_string(s.lastSeen)}),
                  PGRES_COMMAND_OK, "store a session");
    }
    // Returns the row as stored, without judging its age or moving last_seen. The caller decides
    // whether the session still counts, with TouchSession and RemoveIdleSessions as the tools for
    // that.
    std::optional<SessionRow> FindSession(const std::string& key) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT operator, csrf, created, last_seen FROM console_sessions WHERE token_hash = $1", {key});
        if (!Ok(r, PGRES_TUPLES_OK, "read a session") || PQntuples(r.get()) != 1) return std::nullopt;
        return SessionRow{PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1), std::stoll(PQgetvalue(r.get(), 0, 2)),
                          std::stoll(PQgetvalue(r.get(), 0, 3))};
    }
    // A key that matches no row updates nothing and is not an error, so touching a session just
    // removed does not bring it back.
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
    // The comparison is strict: with before = 1000, a session last seen at 999 goes and one seen
    // at 1000 stays.
    void RemoveIdleSessions(std::int64_t before) override {
        std::lock_guard lock(m_);
        Ok(Q("DELETE FROM console_sessions WHERE last_seen < $1::bigint", {std::to_string(before)}), PGRES_COMMAND_OK,
           "end idle sessions");
    }

    // Gives -1 when the query failed, which a caller can tell from 0 for an empty table.
    std::int64_t HeadVersion() override {
        std::lock_guard lock(m_);
        return Head();
    }
    // Saves only on top of the version the caller last saw. With head 7, a save expecting 7
    // becomes version 8; a second one also expecting 7 then finds 8 and gets Conflict. The first
    // version is saved with expectedHead 0.
    SaveOutcome SaveVersion(std::int64_t expectedHead, SettingsVersion& v) override {
        std::lock_guard lock(m_);
        // Must come before BEGIN: Cmd does not reconnect, and a reset later on would lose the open
        // transaction.
        Reconnect();
        // The lock on the table makes read-the-head-then-insert one step across services.
        if (!Cmd("BEGIN") || !Cmd("LOCK TABLE console_versions IN EXCLUSIVE MODE")) return Cmd("ROLLBACK"), SaveOutcome::Failed;
        // Read under the table lock, which keeps other writers out until the transaction ends but
        // lets plain reads go on.
        const std::int64_t head = Head();
        if (head < 0) return Cmd("ROLLBACK"), SaveOutcome::Failed;
        // The comma runs the rollback first and then returns the value on its right. On a conflict
        // v has not been touched.
        if (head != expectedHead) return Cmd("ROLLBACK"), SaveOutcome::Conflict;
        // Filled in before the insert, so after Failed v may carry a number and a time that were
        // not stored. Use them only after Saved.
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
    // The doc column is not even selected, which keeps the list cheap when documents are large;
    // doc comes back empty. A failed query looks like an empty list to the caller.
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
    // A failed read gives the default state, all zeros, which is the same as no trial and no base
    // version set.
    RolloutState Rollout() override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT base, trial, share, rid, since FROM console_rollout_now WHERE id = 1", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read the rollout") || PQntuples(r.get()) != 1) return {};
        return Row(r.get(), 0);
    }
    // Changes the single row of console_rollout_now and, for a new trial, adds its history row in
    // the same transaction. So a rid that the queue trigger picks up already has its share in
    // console_rollouts when the fold looks for it.
    bool SetRollout(std::int64_t base, std::int64_t trial, int share) override {
        std::lock_guard lock(m_);
        Reconnect();
        if (!Cmd("BEGIN")) return false;
        // FOR UPDATE makes a second service wait here, so each change is compared with the state
        // the previous one left.
        Result now = Q("SELECT base, trial, share, rid, since FROM console_rollout_now WHERE id = 1 FOR UPDATE", {});
        if (!Ok(now, PGRES_TUPLES_OK, "read the rollout") || PQntuples(now.get()) != 1) return Cmd("ROLLBACK"), false;
        RolloutState s = Row(now.get(), 0);
        std::int64_t rid = s.rid;
        std::string since = s.since;
        // Without both a trial and a share there is no rollout: trial 12 with share 0 is stored as
        // 0, 0, rid 0 and an empty since. A negative value counts as none too.
        if (!(trial > 0 && share > 0)) {
            trial = 0, share = 0, rid = 0, since.clear();
        } else if (trial != s.trial || share != s.share) {
            // Reached when trial or share differs from the current state: going from trial 12 at
            // 10 to trial 12 at 20 takes a new rid. Changing only base skips this branch, so rid
            // and since stay and the counts go on under the same rollout. Going back to an earlier
            // trial also gets a new rid.
            since = UtcNowText();
            Result add = Q("INSERT INTO console_rollouts (base, trial, share, since) VALUES ($1::bigint, $2::bigint, $3::integer, $4) "
                           "RETURNING rid", {std::to_string(base), std::to_string(trial), std::to_string(share), since});
            if (!Ok(add, PGRES_TUPLES_OK, "store a rollout")) return Cmd("ROLLBACK"), false;
            // The sequence behind rid does not step back on a rollback, so the numbers rise but
            // may have gaps.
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
    // Reads the history table, which gets a row only when a trial starts; ending a trial or
    // changing base alone adds none. The base shown is therefore the one in force when that
    // rollout began.
    std::vector<RolloutState> ListRollouts(std::size_t limit) override {
        std::lock_guard lock(m_);
        std::vector<RolloutState> out;
        Result r = Q("SELECT base, trial, share, rid, since FROM console_rollouts ORDER BY rid DESC LIMIT $1::bigint",
                     {std::to_string(limit)});
        if (!Ok(r, PGRES_TUPLES_OK, "list rollouts")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(Row(r.get(), i));
        return out;
    }

    // A name already stored keeps its first picture, and the call still returns true, as DO
    // NOTHING is a successful command. To change a picture, store it under another name.
    bool PutPicture(const std::string& name, const std::string& type, const std::string& bytes) override {
        std::lock_guard lock(m_);
        Reconnect();
        const char* values[] = {name.c_str(), type.c_str(), bytes.data()};
        // The third parameter is sent in binary (format 1) with its length, because picture bytes
        // can contain zeros. Q sends zero-terminated text and would cut them off. The lengths of
        // the two text parameters are ignored.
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
        // The final 1 asks for binary results, so the picture arrives as raw bytes rather than as
        // PostgreSQL's escaped text. The type column comes as its plain characters, and both are
        // copied by length.
        Result r(PQexecParams(c_, "SELECT type, bytes FROM console_pictures WHERE name = $1", 1, nullptr, values, nullptr,
                              nullptr, 1));
        if (!Ok(r, PGRES_TUPLES_OK, "read a picture") || PQntuples(r.get()) != 1) return std::nullopt;
        return std::make_pair(std::string(PQgetvalue(r.get(), 0, 0), static_cast<std::size_t>(PQgetlength(r.get(), 0, 0))),
                              std::string(PQgetvalue(r.get(), 0, 1), static_cast<std::size_t>(PQgetlength(r.get(), 0, 1))));
    }

    // Holds the mutex for the whole fold, so other calls on this store wait until it is done.
    std::optional<std::int64_t> FoldEvents(bool wait) override {
        std::lock_guard lock(m_);
        return FoldLocked(wait);
    }

    // Builds one query whose unsplit columns are constants, so every row has the same five
    // columns. With rid -1, byDay false and byLevel true it selects '', 0, name, level and the
    // sum. With rid 0 it reads only the events counted while no rollout was in force. Days compare
    // as text, which for "YYYY-MM-DD" is date order.
    std::vector<CountRow> Counts(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                                 std::int64_t rid, bool byDay, bool byLevel) override {
        std::lock_guard lock(m_);
        // The result is not checked: when the fold fails, the counts are read as the last
        // successful fold left them.
        FoldLocked(true);
        std::vector<CountRow> out;
        // The names as one text[] parameter: {"a","b"} with quotes escaped.
        std::string list = "{";
        // Quoting each name keeps commas and braces inside it from splitting the array: the names
        // $install and a"b give {"$install","a\"b"}. No names give {}, which matches no row.
        for (std::size_t i = 0; i < names.size(); ++i) {
            list += i ? ",\"" : "\"";
            for (char c : names[i]) {
                if (c == '"' || c == '\\') list += '\\';
                list += c;
            }
            list += '"';
        }
        list += "}";
        // GROUP BY and ORDER BY go by column position, so they hold whichever columns are
        // constants. A new column must go after these four or the positions must change.
        const std::string sql = std::string("SELECT ") + (byDay ? "day" : "''") + ", " + (rid >= 0 ? "grp" : "0") + ", name, " +
                                (byLevel ? "level" : "0") +
                                ", SUM(n) FROM console_daily "
                                "WHERE day BETWEEN $1 AND $2 AND name = ANY($3::text[])" +
                                (rid >= 0 ? " AND rid = $4::bigint" : "") + " GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4";
        std::vector<std::string> params = {from, to, list};
        // $4 is in the SQL only when rid is 0 or more. PostgreSQL refuses a call whose number of
        // parameters differs from the statement's.
        if (rid >= 0) params.push_back(std::to_string(rid));
        Result r = Q(sql.c_str(), params);
        if (!Ok(r, PGRES_TUPLES_OK, "read the rollups")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.push_back({PQgetvalue(r.get(), i, 0), std::stoi(PQgetvalue(r.get(), i, 1)), PQgetvalue(r.get(), i, 2),
                           std::stoi(PQgetvalue(r.get(), i, 3)), std::stoll(PQgetvalue(r.get(), i, 4))});
        return out;
    }
    // Each install that has started a level stands in one row, that of its highest. When one at
    // level 5 starts 6 and 7 within one fold, row 5 loses one and row 7 gains one; level 6 is not
    // touched.
    std::vector<std::pair<int, std::int64_t>> StopLevels() override {
        std::lock_guard lock(m_);
        FoldLocked(true);
        std::vector<std::pair<int, std::int64_t>> out;
        // Rows that all installs have moved on from stay in the table with n = 0 and are left out
        // here.
        Result r = Q("SELECT level, n FROM console_stop WHERE n > 0 ORDER BY level", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read stop levels")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.emplace_back(std::stoi(PQgetvalue(r.get(), i, 0)), std::stoll(PQgetvalue(r.get(), i, 1)));
        return out;
    }

    // An empty kind or text switches its condition off, so one statement serves every search. LIKE
    // is case-sensitive here. Sorting by id, which is unique, keeps the order firm from page to
    // page.
    std::vector<FeedbackRow> SearchFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        std::vector<FeedbackRow> out;
        Result r = Q("SELECT id, received_at, kind, package_id, device_id, version, star, message FROM feedback "
                     "WHERE ($1 = '' OR kind = $1) AND ($2 = '%%' OR message LIKE $2 OR device_id LIKE $2 OR version LIKE $2) "
                     "ORDER BY id DESC LIMIT $3::bigint OFFSET $4::bigint",
                     {q.kind, LikePattern(q.text), std::to_string(q.limit), std::to_string(q.offset)});
        if (!Ok(r, PGRES_TUPLES_OK, "search feedback")) return out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            // The struct wants message before star while the query returns star in column 6 and
            // message in column 7, so column 7 is read first and star is set afterwards.
            FeedbackRow f{std::stoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                          PQgetvalue(r.get(), i, 3), PQgetvalue(r.get(), i, 4), PQgetvalue(r.get(), i, 5),
                          PQgetvalue(r.get(), i, 7), std::nullopt};
            // A null star must stay nullopt: PQgetvalue gives an empty string for NULL, and stoi
            // would throw on it.
            if (!PQgetisnull(r.get(), i, 6)) f.star = std::stoi(PQgetvalue(r.get(), i, 6));
            out.push_back(std::move(f));
        }
        return out;
    }
    // Uses the same conditions as SearchFeedback, without limit and offset. Change both together,
    // or the total will not fit the pages. A failed query gives 0.
    std::int64_t CountFeedback(const FeedbackSearch& q) override {
        std::lock_guard lock(m_);
        Result r = Q("SELECT COUNT(*) FROM feedback WHERE ($1 = '' OR kind = $1) AND ($2 = '%%' OR message LIKE $2 OR "
                     "device_id LIKE $2 OR version LIKE $2)", {q.kind, LikePattern(q.text)});
        if (!Ok(r, PGRES_TUPLES_OK, "count feedback")) return 0;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }
    // Rows without a star form a group of their own and come back with star as nullopt.
    std::vector<StarCount> FeedbackStars(const std::string& from, const std::string& to) override {
        std::lock_guard lock(m_);
        std::vector<StarCount> out;
        // The " 99" makes the last day inclusive: "2024-05-31 23:59:59" sorts before "2024-05-31
        // 99", as 2 is below 9, while any time on the next day sorts after it. Comparing the bare
        // column lets the index on received_at serve the range.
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
    // Folds what is queued, a chunk of batches per transaction (so a long
    // backlog neither holds one huge transaction nor the console's connection
    // for long), under the fold lock. wait: queue behind a fold another
    // service is running (a view about to read the counts); else leave it to
    // that one. The number of batches folded, nothing when the database failed.
    std::optional<std::int64_t> FoldLocked(bool wait) {
        // Needed here because FoldPart opens its transactions with Cmd, which does not reconnect.
        Reconnect();
        std::int64_t total = 0;
        // Services start on different parts, so that their folds run side by side.
        const int first = static_cast<int>(std::random_device{}() % kFoldParts);
        // Goes once round all parts: a start at 6 visits 6, 7, 0, 1 and so on up to 5.
        for (int i = 0; i < kFoldParts; ++i) {
            const std::optional<std::int64_t> n = FoldPart((first + i) % kFoldParts, wait);
            // Parts folded before the failure stay committed, although their number is not
            // reported; the rows not yet folded wait for the next call.
            if (!n) return std::nullopt;
            total += *n;
        }
        return total;
    }
    // Repeats lock, fold, commit until the part's queue is drained. With 450 rows waiting it takes
    // 200, 200 and 50 and returns 450. The lock goes with each commit, so another service can step
    // in between rounds; without wait, this one then returns what it has done so far.
    std::optional<std::int64_t> FoldPart(int part, bool wait) {
        std::int64_t total = 0;
        for (;;) {
            if (!Cmd("BEGIN")) return std::nullopt;
            // Both forms put a boolean in column 1, so one check serves both: the waiting form
            // returns only once it holds the lock and reports a constant true, the other reports
            // at once whether it got it.
            Result got = Q(wait ? "SELECT pg_advisory_xact_lock($1::bigint), true" : "SELECT 1, pg_try_advisory_xact_lock($1::bigint)",
                           {std::to_string(kFoldLockKey + part)});
            if (!Ok(got, PGRES_TUPLES_OK, "take the fold lock")) return Cmd("ROLLBACK"), std::nullopt;
            // Another fold holds this part. That is not a failure, so the empty transaction is
            // closed and the total so far returned.
            if (std::string_view(PQgetvalue(got.get(), 0, 1)) != "t") return Cmd("ROLLBACK"), total;
            // The lock is taken in an earlier statement on purpose: at PostgreSQL's default
            // isolation each statement sees what was committed before it began, so this one sees
            // the previous fold's results. Inside it, all steps read the tables as they were at
            // its start, so known_before and prior_max hold the old values even though the same
            // statement updates console_installs. With a last event at 10:00:00, one at 10:30:00
            // opens no new session and one at 10:30:01 does.
            Result folded = Q("SELECT console_fold_events($1::integer, $2::integer)",
                              {std::to_string(part), std::to_string(kFoldBatches)});
            // COMMIT is tried only after a fold that worked. On either failure the deleted queue
            // rows come back together with the old counts.
            if (!Ok(folded, PGRES_TUPLES_OK, "fold the queued events") || !Cmd("COMMIT")) {
                Cmd("ROLLBACK");
                return std::nullopt;
            }
            const std::int64_t n = std::stoll(PQgetvalue(folded.get(), 0, 0));
            total += n;
            // Fewer rows than asked for means the queue was empty at that moment. Exactly 200 may
            // leave more behind, so it goes round again, at worst to take none.
            if (n < kFoldBatches) return total;
        }
    }

    // Reads by column position: each query that feeds it must select base, trial, share, rid,
    // since in this order.
    static RolloutState Row(PGresult* r, int i) {
        return {std::stoll(PQgetvalue(r, i, 0)), std::stoll(PQgetvalue(r, i, 1)), std::stoi(PQgetvalue(r, i, 2)),
                std::stoll(PQgetvalue(r, i, 3)), PQgetvalue(r, i, 4)};
    }
    // COALESCE turns the NULL maximum of an empty table into 0, so -1 is left to mean failure.
    // SaveVersion calls this inside its transaction.
    std::int64_t Head() {
        Result r = Q("SELECT COALESCE(MAX(number), 0) FROM console_versions", {});
        if (!Ok(r, PGRES_TUPLES_OK, "read the head version")) return -1;
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }
    // PQstatus reports what libpq already knows and does not probe the server. After a silent
    // loss, the first call therefore fails and is logged, and the next one reconnects. PQreset
    // opens a new session with the same settings, so locks and an open transaction are gone.
    void Reconnect() {
        if (PQstatus(c_) == CONNECTION_OK) return;
        LogWarning(kTag, "postgresql: the console's connection was lost; reconnecting");
        PQreset(c_);
    }
    // Sends each value as zero-terminated text, which is why numbers are cast in the SQL and why
    // pictures go another way. SQL NULL cannot be passed. The pointers refer to params, which must
    // outlive the call. PQexecParams takes a single statement only.
    Result Q(const char* sql, const std::vector<std::string>& params) {
        Reconnect();
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(PQexecParams(c_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }
    // For commands without parameters or rows: a SELECT would come back as PGRES_TUPLES_OK and
    // count as failed. Unlike Q it accepts several statements at once, as the schema script needs.
    bool Cmd(const char* sql) {
        Result r(PQexec(c_, sql));
        return Ok(r, PGRES_COMMAND_OK, sql);
    }
    // The one place where results are judged and logged. Callers name the status they expect:
    // PGRES_TUPLES_OK for a SELECT or RETURNING, PGRES_COMMAND_OK for the rest.
    bool Ok(const Result& r, ExecStatusType wanted, std::string_view what) {
        if (r && PQresultStatus(r.get()) == wanted) return true;
        // A null result means libpq could not even build one, for instance without memory, so the
        // reason is taken from the connection.
        std::string why = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        // The cut at 60 characters keeps the schema script, passed by Cmd as its own description,
        // from filling the log.
        LogError(kTag, "postgresql: " + std::string(what.substr(0, 60)) + ": " + why);
        return false;
    }

    PGconn* c_;
    // A libpq connection must not be used by two threads at once, and a transaction here spans
    // several calls, so the lock is held for the whole method and not per statement.
    std::mutex m_;
};

}  // namespace

std::unique_ptr<ConsoleStore> OpenPostgresConsoleStore(const std::string& connection) {
    PGconn* conn = PQconnectdb(connection.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        std::string why = conn ? PQerrorMessage(conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        LogError(kTag, "the console cannot connect to PostgreSQL: " + why);
        // PQconnectdb normally returns an object even when the connection failed, and it must be
        // freed; PQfinish accepts null. The message was copied before this, as it belongs to the
        // object.
        PQfinish(conn);
        return nullptr;
    }
    // Drops the server's notices, which libpq would otherwise print to stderr: at each start the
    // script's IF NOT EXISTS and IF EXISTS lines raise many. Errors are not affected, as they
    // arrive in the results.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // From here on the store owns the connection, so when SetUp fails, its destructor closes it
    // and no PQfinish is needed.
    auto store = std::make_unique<PostgresConsoleStore>(conn);
    if (!store->SetUp()) return nullptr;
    return store;
}

}  // namespace bv::service
