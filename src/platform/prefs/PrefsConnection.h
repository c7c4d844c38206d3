#pragma once
// One open SQLite database holding the preferences table, with its statements
// prepared once. Internal to prefs/: the game goes through PlayerPrefs.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/PlayerPrefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bv {

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// Why a file could not be opened; decides whether it is moved aside.
enum class PrefsOpenStatus {
    Ok,
    Corrupt,  // not a readable preferences database: move it aside, start fresh
    Busy,     // locked by another process: leave it alone
    Failed,   // the folder or the system refused: leave it alone
};

// A stored value as read back: exactly one of the three fields is meaningful.
struct PrefValue {
    PrefType type = PrefType::Int;
    std::int64_t intValue = 0;
    double floatValue = 0.0;
    std::string text;
};

class PrefsConnection {
public:
    struct OpenResult {
        std::unique_ptr<PrefsConnection> connection;  // set when status is Ok
        PrefsOpenStatus status = PrefsOpenStatus::Failed;
        std::string error;  // SQLite's words, for the log
    };

    // Opens or creates the file, switches it to WAL and checks it (quick_check and
    // the table's shape). Never throws.
    static OpenResult OpenFile(const std::filesystem::path& file);
    // A private in-memory database with the same table.
    static std::unique_ptr<PrefsConnection> OpenMemory();

    ~PrefsConnection();
    PrefsConnection(const PrefsConnection&) = delete;
    PrefsConnection& operator=(const PrefsConnection&) = delete;

    // Each returns false after logging what failed (with the key).
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetText(std::string_view key, std::string_view value);
    std::optional<PrefValue> Get(std::string_view key);
    bool Has(std::string_view key);
    bool Delete(std::string_view key);
    bool DeleteAll();
    std::vector<PrefEntry> All();

    // Nested transactions as SQLite savepoints. Begin returns the new level (1 for
    // the outermost) or 0 on failure; releasing level 1 commits to the file.
    int BeginSavepoint();
    bool ReleaseSavepoint(int level);
    bool RollbackSavepoint(int level);
    // Rolls back every open savepoint (used when closing mid-transaction).
    void RollbackAll();
    int Depth() const { return depth_; }

private:
    explicit PrefsConnection(SqliteDb db);
    bool Prepare();
    bool Exec(std::string_view sql, std::string_view what);
    bool Write(sqlite3_stmt* statement, std::string_view key);
    std::string LastError() const;

    SqliteDb db_;
    SqliteStatement set_;
    SqliteStatement get_;
    SqliteStatement has_;
    SqliteStatement delete_;
    SqliteStatement deleteAll_;
    SqliteStatement all_;
    // SAVEPOINT, RELEASE and ROLLBACK TO for the first nesting levels, kept
    // prepared: a turn's save opens and closes one without parsing SQL (and
    // without touching the heap); deeper levels are rare and go through Exec.
    static constexpr int kPreparedLevels = 3;
    struct SavepointStatements {
        SqliteStatement begin, release, rollback;
    };
    std::array<SavepointStatements, kPreparedLevels> savepoints_;
    bool StepSavepoint(sqlite3_stmt* prepared, const char* verb, int level, std::string_view what);
    int depth_ = 0;
    long long failedWrites_ = 0;
    long long failedExecs_ = 0;
};

}  // namespace bv
