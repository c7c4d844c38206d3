/*
 * Keeps preferences in one SQLite table of key, type tag and value, in a file or in memory.
 * OpenFile examines an existing file before changing it, then sets the journal mode, creates the
 * table and has Prepare compile the statements that later calls share. Each of those calls binds
 * its values, steps the statement and leaves it reset for the next one. Transactions are nested
 * savepoints named by level, with depth_ as the number now open; ending a level also ends those
 * inside it. Failed writes and failed transaction steps are logged once each and then counted, and
 * the destructor reports the rest.
 */
#include "platform/prefs/PrefsConnection.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/prefs/SqliteHeap.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "PREFS";
// How long SQLite keeps retrying a lock held by another connection before a call gives
// SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 1000;

// The type column holds the numeric PrefType (Int 0, Float 1, String 2), so reordering that enum
// would change the meaning of stored rows. The value column has no declared type, so SQLite keeps
// each value as it was bound: 3.0 stays a float and does not become an integer, which the type
// check in Get relies on.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Resets a cached statement when the call using it ends, whatever the path out.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    // A SELECT left standing on a row would keep its read transaction open. The reset alone keeps
    // the bound values, so they are cleared separately.
    ~ResetOnExit() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// The low byte of an extended result code is its primary code: SQLITE_BUSY_RECOVERY is 261, and
// 261 & 0xff is 5, SQLITE_BUSY. Codes not listed, such as SQLITE_NOTADB, count as Corrupt, which
// makes PlayerPrefs::Open move the file aside.
PrefsOpenStatus Classify(int code, bool fileExisted) {
    switch (code & 0xff) {
        case SQLITE_OK: return PrefsOpenStatus::Ok;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return PrefsOpenStatus::Busy;
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_FULL: return PrefsOpenStatus::Failed;
        // A file that exists but cannot be opened as a database is as good as corrupt;
        // with no file there, the folder itself is the problem.
        case SQLITE_CANTOPEN: return fileExisted ? PrefsOpenStatus::Corrupt : PrefsOpenStatus::Failed;
        default: return PrefsOpenStatus::Corrupt;
    }
}

// The key is parameter 1 in each statement that takes one. The length is passed because a
// string_view need not end in a zero, and SQLITE_TRANSIENT makes SQLite take its own copy.
int BindKey(sqlite3_stmt* statement, std::string_view key) {
    return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

#ifdef __EMSCRIPTEN__
// The browser build's libc++ (emscripten 3.1.6) has no floating-point
// to_chars: the same text made by hand, the fewest digits that read back as
// the same float, in plain or exponent form, whichever is shorter (plain on a tie).
std::string FloatText(double value) {
    const float f = static_cast<float>(value);
    if (!std::isfinite(f)) return std::isnan(f) ? "nan" : (f < 0 ? "-inf" : "inf");
    char sci[32];
    // Tries one significant digit, then two, and so on, until the text reads back as f. Nine
    // significant digits are enough for any float, so the loop ends by its break.
    for (int digits = 0; digits <= 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits, static_cast<double>(f));
        if (std::strtof(sci, nullptr) == f) break;
    }
    // sci: [-]d[.ddd]e(+|-)XX
    std::string text(sci);
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digitsOnly;
    for (char c : mantissa)
        if (c != '.') digitsOnly += c;
    std::string plain;
    const int count = static_cast<int>(digitsOnly.size());
    // 1500 gives sci 1.5e+03: exponent 3, two digits, so it is whole. Exact digits matter for
    // large values: 1073741824 has the shortest form 1.0737418e+09, and padding that with zeros
    // would give 1073741800.
    if (exponent >= count - 1) {
        // A whole number is written with its exact digits, as to_chars does.
        char whole[64];
        // The largest float has 39 digits before the point, so 64 bytes hold any of them. The sign
        // is left off here and added once at the end.
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(f)));
        plain = whole;
    } else if (exponent >= 0) {
        // 12.5 gives sci 1.25e+01: digits 125 and exponent 1, so the point goes after the second
        // digit.
        plain = digitsOnly.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                digitsOnly.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // 0.00015 gives sci 1.5e-04: three zeros, then 15. Both forms are then seven characters
        // long, and the tie goes to the plain one.
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digitsOnly;
    }
    char expText[8];
    std::snprintf(expText, sizeof expText, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    std::string scientific = mantissa + expText;
    std::string sign = negative ? "-" : "";
    return sign + (scientific.size() < plain.size() ? scientific : plain);
}
#else
// Narrowing to float first gives the shortest text for the float: 0.1f is stored as the double
// 0.10000000149011612 but is written as 0.1.
std::string FloatText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    if (ec != std::errc()) return "nan";
    return std::string(buffer, end);
}
#endif

// The text is fetched before the size because fetching may convert the value, and the size must be
// that of the converted text. Using the byte count keeps embedded zero bytes; a NULL value gives
// an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

}  // namespace

// SQLite can hand back a handle even when opening fails, and that handle must be closed too.
void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

PrefsConnection::PrefsConnection(SqliteDb db) : db_(std::move(db)) {}
// The rollback comes first: it needs the savepoint statements and may itself add to failedExecs_,
// which is reported below. The first failure was logged when it happened, so the counts are less
// one: five failed writes give one line then and "4 more" here.
PrefsConnection::~PrefsConnection() {
    if (depth_ > 0) RollbackAll();
    if (failedWrites_ > 1)
        Log::Error(kTag, std::to_string(failedWrites_ - 1) + " more write(s) could not be kept in this store");
    if (failedExecs_ > 1)
        Log::Error(kTag, std::to_string(failedExecs_ - 1) + " more transaction step(s) failed in this store");
    // Statements must go before the database they belong to.
    set_.reset();
    get_.reset();
    has_.reset();
    delete_.reset();
    deleteAll_.reset();
    all_.reset();
}

PrefsConnection::OpenResult PrefsConnection::OpenFile(const std::filesystem::path& file) {
    InstallSqliteHeap();
    OpenResult result;
    std::error_code ec;
    // Taken before the open, which may create the file. Classify needs it to tell an unusable file
    // from an unusable folder.
    const bool existed = std::filesystem::exists(file, ec);

    sqlite3* raw = nullptr;
    // NOMUTEX leaves out SQLite's lock around the connection, so only one thread at a time may use
    // it.
    int code = sqlite3_open_v2(file.c_str(), &raw,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDb db(raw);
    // Without a handle there is no message to ask for, so the text comes from the code alone. The
    // result is captured by reference, so it has to be moved out: its unique_ptr cannot be copied.
    auto fail = [&](int failCode) {
        result.status = Classify(failCode, existed);
        result.error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(failCode);
        return std::move(result);
    };
    if (code != SQLITE_OK) return fail(code);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    // Nothing is changed in the file until it has proved to be ours, so a file that
    // gets moved aside keeps exactly the bytes it had.
    //
    // The store is a few kilobytes, so a quick_check costs next to nothing; it reads
    // the header (a file that is not a database fails here) and catches truncation
    // and damaged pages.
    {
        // The block finalizes the statement before the journal mode is changed below; SQLite
        // refuses the switch to WAL while another statement is still running.
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &statement, nullptr);
        SqliteStatement check(statement);
        if (code != SQLITE_OK) return fail(code);
        code = sqlite3_step(check.get());
        // The check answers with rows: a single "ok", or descriptions of what is wrong, of which
        // the first goes into the log. A file that is no database at all gives an error code here
        // instead.
        if (code != SQLITE_ROW) return fail(code);
        std::string verdict = ColumnText(check.get(), 0);
        if (verdict != "ok") {
            result.status = PrefsOpenStatus::Corrupt;
            result.error = "integrity check: " + verdict;
            return result;
        }
    }
    // A database of some other shape (a "prefs" table with other columns).
    {
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db.get(), "SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", -1, &statement,
                                  nullptr);
        SqliteStatement exists(statement);
        if (code != SQLITE_OK) return fail(code);
        code = sqlite3_step(exists.get());
        // No row means a new or empty database, which is accepted; the table is created further
        // down.
        if (code == SQLITE_ROW) {
            statement = nullptr;
            // Column names are resolved when a statement is prepared, so a table without these
            // columns fails here and no step is needed.
            code = sqlite3_prepare_v2(db.get(), "SELECT key, type, value FROM prefs LIMIT 0", -1, &statement,
                                      nullptr);
            SqliteStatement shape(statement);
            if (code != SQLITE_OK) {
                result.status = PrefsOpenStatus::Corrupt;
                result.error = std::string("unexpected table layout: ") + sqlite3_errmsg(db.get());
                return result;
            }
        } else if (code != SQLITE_DONE) {
            return fail(code);
        }
    }

    {
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db.get(), "PRAGMA journal_mode=WAL", -1, &statement, nullptr);
        SqliteStatement journal(statement);
        if (code != SQLITE_OK) return fail(code);
        code = sqlite3_step(journal.get());
        if (code != SQLITE_ROW) return fail(code);
        // Some file systems cannot hold the WAL's shared index; the rollback journal
        // SQLite keeps instead is as safe against a killed process, only slower.
        const std::string mode = ColumnText(journal.get(), 0);
        if (mode != "wal")
            Log::Warning(kTag, "'" + file.string() + "' stays in journal mode " + mode + " instead of wal");
    }
    // NORMAL is enough with WAL: a commit is in the WAL file (the OS's page cache)
    // before the call returns, so it survives the process being killed.
    code = sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code);

    code = sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code);

    std::unique_ptr<PrefsConnection> connection(new PrefsConnection(std::move(db)));
    // Has to follow the CREATE TABLE, since SQLite looks up the table while preparing.
    if (!connection->Prepare()) {
        result.status = PrefsOpenStatus::Failed;
        result.error = "cannot prepare statements: " + connection->LastError();
        return result;
    }
    result.status = PrefsOpenStatus::Ok;
    result.connection = std::move(connection);
    return result;
}

// A new memory database starts empty and belongs to this connection alone, so the file checks, the
// busy timeout and the journal setting are not needed. Its contents go when the connection closes.
// Any failure is logged here and gives null.
std::unique_ptr<PrefsConnection> PrefsConnection::OpenMemory() {
    InstallSqliteHeap();
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDb db(raw);
    if (code != SQLITE_OK || sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error(kTag, std::string("cannot create the in-memory store: ") +
                             (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)));
        return nullptr;
    }
    std::unique_ptr<PrefsConnection> connection(new PrefsConnection(std::move(db)));
    if (!connection->Prepare()) {
        Log::Error(kTag, "cannot prepare the in-memory store: " + connection->LastError());
        return nullptr;
    }
    return connection;
}

// Stops at the first statement that fails, so LastError still describes that one when the caller
// asks. The persistent flag tells SQLite that the statements will be kept and reused for a long
// time.
bool PrefsConnection::Prepare() {
    auto prepare = [this](const char* sql, SqliteStatement& into) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        into.reset(statement);
        return code == SQLITE_OK;
    };
    bool ok = prepare("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", set_) &&
              prepare("SELECT type, value FROM prefs WHERE key = ?1", get_) &&
              prepare("SELECT 1 FROM prefs WHERE key = ?1", has_) &&
              prepare("DELETE FROM prefs WHERE key = ?1", delete_) &&
              prepare("DELETE FROM prefs", deleteAll_) &&
              prepare("SELECT key, type, value FROM prefs ORDER BY key", all_);
    // The names must match those StepSavepoint builds for levels beyond kPreparedLevels. ROLLBACK
    // TO and RELEASE can be prepared before any savepoint exists because the name is looked up
    // only when they run.
    for (int level = 1; ok && level <= kPreparedLevels; ++level) {
        const std::string name = "bv_tx_" + std::to_string(level);
        SavepointStatements& sp = savepoints_[static_cast<size_t>(level - 1)];
        ok = prepare(("SAVEPOINT " + name).c_str(), sp.begin) && prepare(("RELEASE " + name).c_str(), sp.release) &&
             prepare(("ROLLBACK TO " + name).c_str(), sp.rollback);
    }
    return ok;
}

// A null statement means the level is too deep to have a prepared one, and the SQL is built
// instead: RELEASE at level 12 becomes "RELEASE bv_tx_12". Both ways add to the same failure
// count.
bool PrefsConnection::StepSavepoint(sqlite3_stmt* prepared, const char* verb, int level, std::string_view what) {
    if (!prepared) return Exec(std::string(verb) + " bv_tx_" + std::to_string(level), what);
    ResetOnExit reset(prepared);
    if (sqlite3_step(prepared) == SQLITE_DONE) return true;
    // Counted like Exec's failures: a full disk fails every transaction.
    if (failedExecs_++ == 0)
        Log::Error(kTag, std::string(what) + " failed: " + LastError() +
                             "; further failed transaction steps are counted, not listed");
    return false;
}

std::string PrefsConnection::LastError() const { return sqlite3_errmsg(db_.get()); }

bool PrefsConnection::Exec(std::string_view sql, std::string_view what) {
    // sqlite3_exec needs zero-terminated text, which a string_view does not promise.
    std::string text(sql);
    if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // A full or failing disk fails every transaction: one line, then a count.
    if (failedExecs_++ == 0)
        Log::Error(kTag, std::string(what) + " failed: " + LastError() +
                             "; further failed transaction steps are counted, not listed");
    return false;
}

// Runs a statement whose values are already bound; the key serves only the log line. Outside a
// savepoint the step also commits, while inside one the change waits for the outermost release.
// Deleting a key that is not there still ends in SQLITE_DONE and counts as success.
bool PrefsConnection::Write(sqlite3_stmt* statement, std::string_view key) {
    ResetOnExit reset(statement);
    if (sqlite3_step(statement) == SQLITE_DONE) return true;
    // A read-only or full store fails every write: one line, then a count.
    if (failedWrites_++ == 0)
        Log::Error(kTag, "could not write '" + std::string(key) + "': " + LastError() +
                             "; further failed writes are counted, not listed");
    return false;
}

// SQLite accepts new bindings only on a statement that has been reset. The guard in Write leaves
// set_ that way after each use, which is why the three setters can share it.
bool PrefsConnection::SetInt(std::string_view key, std::int32_t value) {
    sqlite3_stmt* statement = set_.get();
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(PrefType::Int));
    sqlite3_bind_int64(statement, 3, value);
    return Write(statement, key);
}

// Widening to double is exact, so the cast back in PlayerPrefs::GetFloat gives the same float.
// SQLite stores a NaN as NULL, which Get then reports as malformed.
bool PrefsConnection::SetFloat(std::string_view key, float value) {
    sqlite3_stmt* statement = set_.get();
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(PrefType::Float));
    sqlite3_bind_double(statement, 3, static_cast<double>(value));
    return Write(statement, key);
}

bool PrefsConnection::SetText(std::string_view key, std::string_view value) {
    sqlite3_stmt* statement = set_.get();
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, static_cast<int>(PrefType::String));
    sqlite3_bind_text(statement, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return Write(statement, key);
}

// Gives nothing in three cases: no row, a read error, or a value that does not fit its type tag.
// Only the last two are logged.
std::optional<PrefValue> PrefsConnection::Get(std::string_view key) {
    sqlite3_stmt* statement = get_.get();
    ResetOnExit reset(statement);
    BindKey(statement, key);
    int code = sqlite3_step(statement);
    if (code == SQLITE_DONE) return std::nullopt;
    if (code != SQLITE_ROW) {
        Log::Error(kTag, "could not read '" + std::string(key) + "': " + LastError());
        return std::nullopt;
    }
    PrefValue value;
    const int storedType = sqlite3_column_int(statement, 0);
    // Asked for before the value is read, because a conversion by the column functions can make
    // the reported type meaningless.
    const int columnType = sqlite3_column_type(statement, 1);
    // Only this code writes the table, so a row whose value does not match its type
    // tag was damaged or written by something else: treat it as missing.
    bool consistent = false;
    switch (storedType) {
        case static_cast<int>(PrefType::Int): {
            // Read as 64 bits so that an oversized value is noticed: read as 32 bits, 4294967301
            // would pass as 5.
            std::int64_t raw = sqlite3_column_int64(statement, 1);
            consistent = columnType == SQLITE_INTEGER && raw >= std::numeric_limits<std::int32_t>::min() &&
                         raw <= std::numeric_limits<std::int32_t>::max();
            value.type = PrefType::Int;
            value.intValue = raw;
            break;
        }
        case static_cast<int>(PrefType::Float):
            consistent = columnType == SQLITE_FLOAT;
            value.type = PrefType::Float;
            value.floatValue = sqlite3_column_double(statement, 1);
            break;
        case static_cast<int>(PrefType::String):
            consistent = columnType == SQLITE_TEXT;
            value.type = PrefType::String;
            value.text = ColumnText(statement, 1);
            break;
        // An unknown type tag leaves consistent false and is treated as malformed.
        default: break;
    }
    if (!consistent) {
        Log::Warning(kTag, "key '" + std::string(key) + "' holds a malformed value; reading the default");
        return std::nullopt;
    }
    return value;
}

// Does not look at the value, so a row that Get rejects still counts. A read error gives false
// without a log line.
bool PrefsConnection::Has(std::string_view key) {
    sqlite3_stmt* statement = has_.get();
    ResetOnExit reset(statement);
    BindKey(statement, key);
    return sqlite3_step(statement) == SQLITE_ROW;
}

bool PrefsConnection::Delete(std::string_view key) {
    sqlite3_stmt* statement = delete_.get();
    BindKey(statement, key);
    return Write(statement, key);
}

bool PrefsConnection::DeleteAll() { return Write(deleteAll_.get(), "*"); }

// More lenient than Get, as it serves a listing: an integer beyond 32 bits is printed in full, and
// a row with an unknown type tag appears as a string. After a read error the entries gathered so
// far are still returned.
std::vector<PrefEntry> PrefsConnection::All() {
    std::vector<PrefEntry> entries;
    sqlite3_stmt* statement = all_.get();
    ResetOnExit reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        PrefEntry entry;
        entry.key = ColumnText(statement, 0);
        switch (sqlite3_column_int(statement, 1)) {
            case static_cast<int>(PrefType::Int):
                entry.type = PrefType::Int;
                entry.value = std::to_string(sqlite3_column_int64(statement, 2));
                break;
            case static_cast<int>(PrefType::Float):
                entry.type = PrefType::Float;
                entry.value = FloatText(sqlite3_column_double(statement, 2));
                break;
            default:
                entry.type = PrefType::String;
                entry.value = ColumnText(statement, 2);
                break;
        }
        entries.push_back(std::move(entry));
    }
    if (code != SQLITE_DONE) Log::Error(kTag, "could not list the keys: " + LastError());
    return entries;
}

// Returns the new level, 1 for the outermost, which the caller passes back to release or roll
// back. A failure returns 0 and leaves depth_ as it was.
int PrefsConnection::BeginSavepoint() {
    const int level = depth_ + 1;
    if (!StepSavepoint(level <= kPreparedLevels ? savepoints_[static_cast<size_t>(level - 1)].begin.get() : nullptr,
                       "SAVEPOINT", level, "beginning a transaction"))
        return 0;
    depth_ = level;
    return level;
}

// A level that has already ended, for example with an outer one, is refused without touching
// SQLite. Releasing an outer level also releases those inside it: level 1 at depth 3 commits all
// three and leaves depth_ at 0.
bool PrefsConnection::ReleaseSavepoint(int level) {
    if (level < 1 || level > depth_) return false;
    if (level != depth_) Log::Error(kTag, "a transaction was committed while an inner one was still open");
    if (!StepSavepoint(level <= kPreparedLevels ? savepoints_[static_cast<size_t>(level - 1)].release.get() : nullptr,
                       "RELEASE", level, "committing a transaction")) {
        // Leave nothing half-open: a failed commit is a rollback.
        RollbackSavepoint(level);
        return false;
    }
    depth_ = level - 1;
    return true;
}

// ROLLBACK TO undoes the changes but keeps the savepoint itself open, so a RELEASE has to follow.
// Rolling back level 2 at depth 3 undoes level 3 as well and leaves depth_ at 1.
bool PrefsConnection::RollbackSavepoint(int level) {
    if (level < 1 || level > depth_) return false;
    const SavepointStatements* sp = level <= kPreparedLevels ? &savepoints_[static_cast<size_t>(level - 1)] : nullptr;
    bool ok = StepSavepoint(sp ? sp->rollback.get() : nullptr, "ROLLBACK TO", level, "rolling back a transaction");
    // The step stands before "&& ok" so that it runs even when the rollback failed.
    ok = StepSavepoint(sp ? sp->release.get() : nullptr, "RELEASE", level, "ending a rolled-back transaction") && ok;
    depth_ = level - 1;
    return ok;
}

void PrefsConnection::RollbackAll() {
    // Level 1 encloses the others, so rolling it back undoes every open level at once.
    if (depth_ > 0) RollbackSavepoint(1);
    depth_ = 0;
}

}  // namespace bv
