#pragma once
// Where the service keeps what players send it: feedback and analytics events.
//
// Two backends sit behind this one interface: SQLite in the data folder (the
// default, one service process) and PostgreSQL (a connection string; several
// service processes may share the database). Every query is parameterised.
//
// Analytics events are deduplicated by (stream, seq): the game numbers each
// event within its upload stream, and a batch sent twice (a retry after a lost
// answer, a resend after a crash) stores every event once. A batch is stored
// in one transaction: all of it or none of it.
//
// Calls are thread-safe (the listener's workers answer several requests at once). Failures are
// logged ("STORE: ...") and reported as values, never thrown.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv::service {

struct FeedbackEntry {
    std::int64_t id = 0;      // assigned by the store
    std::string receivedAt;   // UTC, "YYYY-MM-DD HH:MM:SS"; filled by the store when empty
    std::string kind;         // "visit" (the page was opened) or "message" (the form was sent)
    std::string packageId;
    std::string deviceId;
    std::string version;
    std::optional<int> star;  // absent when the query had none or it was not a number
    std::string message;      // empty for a visit
};

struct AnalyticsEvent {
    std::string stream;      // the uploading install's stream id
    std::int64_t seq = 0;    // the event's number within its stream
    std::string packageId;
    std::string name;        // the event name
    std::string time;        // the game's local time of the event, as sent
    std::string paramsJson;  // the parameters as a JSON object text ("{}" when none)
};

// Whether a batch may be stored under its stream (see ClaimStream).
enum class StreamClaim {
    Bound,        // the stream had no secret and now has this one
    Matches,      // the stream's secret is this one
    Open,         // neither has one: a stream from a game that sends no secret
    Mismatch,     // the stream has another secret, or one while the batch has none
    Unavailable,  // the storage could not answer
};

struct BatchResult {
    int accepted = 0;    // stored now
    int duplicates = 0;  // already stored by an earlier batch
};

class Storage {
public:
    virtual ~Storage() = default;

    // "sqlite" or "postgresql", for the log and the ready line.
    virtual std::string_view Kind() const = 0;

    virtual bool AddFeedback(const FeedbackEntry& entry) = 0;
    // The newest `limit` entries, newest first.
    virtual std::vector<FeedbackEntry> ListFeedback(std::size_t limit) = 0;

    // Stores a batch in one transaction; nothing when it fails.
    virtual std::optional<BatchResult> AddAnalytics(const std::vector<AnalyticsEvent>& events) = 0;
    // Every stored event, ordered by stream then seq.
    virtual std::vector<AnalyticsEvent> ListAnalytics() = 0;
    // Every stored event after (afterStream, afterSeq) in (stream, seq) order,
    // at most `limit`; start with ("", -1). Nothing when the storage fails.
    // Exports page through the table with it instead of holding it all.
    virtual std::optional<std::vector<AnalyticsEvent>> ListAnalyticsPage(const std::string& afterStream,
                                                                         std::int64_t afterSeq, std::size_t limit) = 0;
    // -1 when the storage cannot answer.
    virtual std::int64_t CountAnalytics() = 0;

    // Binds a stream to the hash of its install's secret: the first batch
    // that carries one registers it (atomically, also across processes), later
    // batches must carry the same. `secretHash` empty: the batch has none.
    virtual StreamClaim ClaimStream(const std::string& stream, const std::string& secretHash) = 0;
};

// SQLite in `file` (created with its tables when missing; WAL).
std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file);
// PostgreSQL at `connection` (a libpq connection string). The tables are
// created when missing, safely also when several services start at once.
// Up to `poolSize` connections are open at once (opened as the load needs
// them). Null (logged) when the server cannot be reached.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& connection, std::size_t poolSize = 8);

// Current UTC time as "YYYY-MM-DD HH:MM:SS".
std::string UtcNowText();

}  // namespace bv::service
