// The backup store's SQL on SQLite: one connection to a file of its own in the
// service's data folder (backups.sqlite), WAL, a writer lock per transaction.
#include <sqlite3.h>

#include "app/ServiceLog.h"
#include "storage/BackupStore.h"

namespace bv::service {
namespace {

// Runs the backup store's statements on one SQLite handle that the connection object owns and
// closes. OpenBackupSqlite prepares the handle first and hands it over only when every setup step
// worked. A caller then brackets its Query calls with Begin and Commit, or Rollback when something
// failed. Values go in and come out as text, with SQL NULL as an empty optional, and failures are
// logged here and returned as false or nullopt.
constexpr std::string_view kTag = "BACKUP";

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override { sqlite3_close(db_); }

    std::string_view Kind() const override { return "sqlite"; }
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // at the first write, halfway through the work.
    bool Begin() override { return Exec("BEGIN IMMEDIATE"); }
    bool Commit() override { return Exec("COMMIT"); }
    void Rollback() override {
        // SQLite ends the transaction itself after some errors, such as a full disk. A ROLLBACK
        // would then fail and log a second error.
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    }
    std::string_view LockRows() const override { return ""; }  // BEGIN IMMEDIATE already holds the writer lock
    std::int64_t Changes() override { return sqlite3_changes64(db_); }

    std::optional<std::vector<SqlRow>> Query(const std::string& sql, const SqlParams& params) override {
        // "$1" is SQLite's "?1".
        std::string text = sql;
        // Each '$' is replaced, so the SQL must not hold one inside a literal. "$2" becomes "?2",
        // and a number used twice still takes the same value.
        for (char& c : text)
            if (c == '$') c = '?';
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(sql);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            // Parameter numbers start at 1, so params[0] is "?1". SQLITE_TRANSIENT makes SQLite
            // take its own copy.
            if (params[i]) sqlite3_bind_text(stmt, index, params[i]->data(), static_cast<int>(params[i]->size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(stmt, index);
        }
        std::vector<SqlRow> rows;
        int rc = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            SqlRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                // The text is asked for before its length: sqlite3_column_text may convert the
                // value, and the byte count must be that of the converted text.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        // A step that fails after some rows drops those rows too, so a caller never takes a
        // partial result for a whole one.
        if (rc != SQLITE_DONE) {
            Fail(sql);
            return std::nullopt;
        }
        return rows;
    }

private:
    bool Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        LogError(kTag, std::string("sqlite: ") + sql + ": " + (error ? error : "unknown error"));
        sqlite3_free(error);
        return false;
    }
    void Fail(const std::string& sql) {
        LogError(kTag, "sqlite: " + sql.substr(0, 60) + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenBackupSqlite(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        LogError(kTag, "cannot open '" + file.string() + "': " + (db ? sqlite3_errmsg(db) : "out of memory"));
        // A failed open usually still yields a handle, which must be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &error) != SQLITE_OK) {
        LogError(kTag, "cannot set up '" + file.string() + "': " + (error ? error : "unknown error"));
        sqlite3_free(error);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteConnection>(db);
}

}  // namespace bv::service
