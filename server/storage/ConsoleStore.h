#pragma once
// What the maker's console keeps beside the game's data, in the same database
// (SQLite file or PostgreSQL) as the Storage: operators, their sessions, the
// numbered versions of everything the game fetches, uploaded promotion
// pictures, the rollout, and rollups of the analytics events.
//
// The rollups: a trigger on analytics_events queues each newly stored event
// (a duplicate is never inserted, so never queued) with the rollout in force,
// and nothing more, so storing a batch stays cheap. A fold (FoldEvents: the
// service runs one every few seconds, and the count readers fold first, so
// the views are always current) takes the queue in order and adds it to
// per-day counts by name, level and rollout group, counts an install on its
// stream's first event, an active install on its first event of a day, a
// session when a stream's events resume after 30 minutes, and moves the
// install's highest level started. The queue and the counts change in one
// transaction and folds run one at a time, also across services sharing the
// database: every event is counted exactly once, a fold cut short counts
// nothing. So every view reads small tables whatever the number of events,
// and nothing can forget to update them.
//
// Open it after the Storage (the trigger needs analytics_events). Calls are
// thread-safe; failures are logged ("STORE: ...") and reported as values.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv::service {

struct SettingsVersion {
    std::int64_t number = 0;
    std::string savedBy;
    std::string savedAt;  // UTC "YYYY-MM-DD HH:MM:SS"
    std::string note;
    std::string doc;      // the whole set (remote settings, update offer, promotion) as JSON text
};

// Which version the game gets: `base` for every install, or `trial` for the
// installs whose group number (0-99, from the install id) is below `share`.
// `rid` numbers each rollout (0: none), so the analytics of one trial are
// counted apart from every other.
struct RolloutState {
    std::int64_t base = 0;
    std::int64_t trial = 0;
    int share = 0;
    std::int64_t rid = 0;
    std::string since;
};

struct SessionRow {
    std::string operatorName;
    std::string csrf;
    std::int64_t created = 0;   // unix seconds
    std::int64_t lastSeen = 0;
};

// One rollup cell: events (or "$install", "$active", "$session") counted.
struct CountRow {
    std::string day;     // empty when not split by day
    int group = 0;       // 1: the trial group of the rollout asked for
    std::string name;
    int level = 0;       // 0 when not split by level
    std::int64_t n = 0;
};

struct FeedbackSearch {
    std::string text;     // found in the message, device or version; empty: all
    std::string kind;     // "visit", "message" or empty for both
    std::size_t offset = 0;
    std::size_t limit = 50;
};

struct FeedbackRow {
    std::int64_t id = 0;
    std::string receivedAt, kind, packageId, deviceId, version, message;
    std::optional<int> star;
};

struct StarCount {
    std::string kind;
    std::optional<int> star;
    std::int64_t n = 0;
};

enum class SaveOutcome { Saved, Conflict, Failed };

class ConsoleStore {
public:
    virtual ~ConsoleStore() = default;

    // ---- operators (the hash is an Argon2id encoded string) ----
    virtual bool PutOperator(const std::string& name, const std::string& hash) = 0;
    virtual bool RemoveOperator(const std::string& name) = 0;  // false when there was none
    virtual std::optional<std::string> OperatorHash(const std::string& name) = 0;

    // ---- sessions, by the SHA-256 of their token (the token itself is never stored) ----
    virtual bool AddSession(const std::string& key, const SessionRow& row) = 0;
    virtual std::optional<SessionRow> FindSession(const std::string& key) = 0;
    virtual void TouchSession(const std::string& key, std::int64_t now) = 0;
    virtual void RemoveSession(const std::string& key) = 0;
    virtual void RemoveSessionsOf(const std::string& operatorName) = 0;
    virtual void RemoveIdleSessions(std::int64_t lastSeenBefore) = 0;

    // ---- settings versions ----
    virtual std::int64_t HeadVersion() = 0;  // 0: none yet
    // Stores `v` as version head+1 when the head is still `expectedHead`
    // (checked and written in one transaction), filling v.number and v.savedAt.
    virtual SaveOutcome SaveVersion(std::int64_t expectedHead, SettingsVersion& v) = 0;
    virtual std::optional<SettingsVersion> GetVersion(std::int64_t number) = 0;
    // Newest first, without their documents.
    virtual std::vector<SettingsVersion> ListVersions(std::size_t limit) = 0;
    virtual RolloutState Rollout() = 0;
    // Sets what the game gets; a change of trial or share starts a new rid.
    virtual bool SetRollout(std::int64_t base, std::int64_t trial, int share) = 0;
    // The rollouts so far (rid > 0), newest first.
    virtual std::vector<RolloutState> ListRollouts(std::size_t limit) = 0;

    // ---- uploaded promotion pictures, by name ----
    virtual bool PutPicture(const std::string& name, const std::string& type, const std::string& bytes) = 0;
    virtual std::optional<std::pair<std::string, std::string>> GetPicture(const std::string& name) = 0;  // type, bytes

    // ---- analytics rollups ----
    // Folds the queued events into the rollups. wait false: when another
    // fold (maybe another service's) is running, leave the queue to it. The
    // number folded (batches on PostgreSQL, events on SQLite); nothing when
    // the database failed (the queue is then kept whole for the next fold).
    virtual std::optional<std::int64_t> FoldEvents(bool wait) = 0;
    // Sums of the counts of `names` on days from..to (inclusive, "YYYY-MM-DD").
    // rid >= 0: only that rollout's counts, split by group; rid < 0: all, group 0.
    virtual std::vector<CountRow> Counts(const std::string& from, const std::string& to,
                                         const std::vector<std::string>& names, std::int64_t rid, bool byDay,
                                         bool byLevel) = 0;
    // Installs by the highest level they have started (all time).
    virtual std::vector<std::pair<int, std::int64_t>> StopLevels() = 0;

    // ---- feedback (the Storage's table, read for the console) ----
    virtual std::vector<FeedbackRow> SearchFeedback(const FeedbackSearch& search) = 0;
    virtual std::int64_t CountFeedback(const FeedbackSearch& search) = 0;
    virtual std::vector<StarCount> FeedbackStars(const std::string& from, const std::string& to) = 0;
};

std::unique_ptr<ConsoleStore> OpenSqliteConsoleStore(const std::filesystem::path& file);
std::unique_ptr<ConsoleStore> OpenPostgresConsoleStore(const std::string& connection);

// The install's group number 0-99 from its id (the analytics stream id), the
// same as the rollup trigger computes in SQL: the first four characters read
// as base-36 digits, modulo 100.
int InstallBucket(std::string_view installId);

}  // namespace bv::service
