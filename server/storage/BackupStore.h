#pragma once
// Where the service keeps the players' progress backups: save accounts, their
// snapshots (versioned, the newest kBackupVersionsKept kept), transfer codes,
// and the counters of the rate limits.
//
// The rules live here once (BackupStore.cpp), written against a small SQL
// connection that SQLite (BackupStoreSqlite.cpp, a file of its own in the data
// folder) and PostgreSQL (BackupStorePostgres.cpp, shared by every service
// process) both provide. Each operation is one transaction; on PostgreSQL the
// account's row is locked for it, so two processes answering the same account
// at once still store each backup once and merge in turn.
//
// Nothing secret is stored in the clear: the save secret and the transfer code
// are kept as SHA-256 hashes. The answer to an account creation or a restore
// must be repeatable (the game may have been killed before it read it), so the
// new secret is also kept wrapped with the request's idempotency key, which
// only the game knows and which is itself stored hashed.
//
// Thread-safe. Failures are logged ("BACKUP: ...") and reported as values.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv::service {

constexpr int kBackupVersionsKept = 5;
constexpr int kCodeTries = 5;

// One row of a query's answer, as text (NULL as an empty optional).
using SqlRow = std::vector<std::optional<std::string>>;
using SqlParams = std::vector<std::optional<std::string>>;

// What BackupStore needs of a database. SQL is written with $1, $2, ...
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual std::string_view Kind() const = 0;
    // A write transaction; Commit/Rollback end it.
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;
    // The rows of a statement (none for a write); nothing when it failed (logged).
    virtual std::optional<std::vector<SqlRow>> Query(const std::string& sql, const SqlParams& params) = 0;
    // Rows a write changed.
    virtual std::int64_t Changes() = 0;
    // " FOR UPDATE" where the database locks rows that way, else "".
    virtual std::string_view LockRows() const = 0;
};

std::unique_ptr<SqlConnection> OpenBackupSqlite(const std::filesystem::path& file);
std::unique_ptr<SqlConnection> OpenBackupPostgres(const std::string& connection);

enum class BackupStatus {
    Ok,
    Replay,        // the same request was answered before: its answer again
    NoAccount,     // no such account (never made, or deleted)
    WrongSecret,   // the account exists; this secret is not its own
    Moved,         // the secret was this account's until a restore moved it to another install
    WrongCode,     // no live code matches
    UsedCode,
    ExpiredCode,
    BurntCode,     // too many wrong tries
    Conflict,      // an id or key already taken: make another
    Failed,        // the database failed
};

struct StoredSnapshot {
    std::string account;
    std::int64_t version = 0;
    std::string text;           // the snapshot as stored
    std::string wrappedSecret;  // creation and restore: the new secret, wrapped
    bool merged = false;        // put: the stored snapshot is a merge with what the account held
};

struct CodeInfo {
    std::string account;
    std::int64_t expiresAt = 0;
    std::string snapshot;  // peek: the account's newest snapshot
};

// Merges the incoming snapshot into the account's newest (their texts); the
// result is stored as the next version.
using MergeTexts = std::function<std::string(const std::string& head, const std::string& incoming)>;

class BackupStore {
public:
    explicit BackupStore(std::unique_ptr<SqlConnection> sql);
    ~BackupStore();
    bool SetUp();  // the tables, when missing
    std::string_view Kind() const;

    // A new account holding `snapshot` as version 1; Replay (with the first
    // answer) when `keyHash` made one before.
    BackupStatus Create(const std::string& keyHash, const std::string& account, const std::string& secretHash,
                        const std::string& wrappedSecret, const std::string& snapshot, std::int64_t now,
                        StoredSnapshot& out);
    // The next version of the account: `snapshot` itself when the account's
    // newest is still `base`, else the merge of the two. A key already used by
    // the account answers what it answered then. A secret moved away by a
    // restore is answered Moved; the first backup it makes after the move is
    // merged into the account (progress made on the old device before it
    // learnt of the move is kept), later ones are not.
    BackupStatus Put(const std::string& account, const std::string& secretHash, const std::string& keyHash,
                     std::int64_t base, const std::string& snapshot, const MergeTexts& merge, std::int64_t now,
                     StoredSnapshot& out);
    // A transfer code for the account (its earlier live codes end).
    BackupStatus NewCode(const std::string& account, const std::string& secretHash, const std::string& codeId,
                         const std::string& codeHash, std::int64_t expiresAt, std::int64_t now);
    // What a code's account holds, without using the code. A wrong code whose
    // id matches counts a try against that code; the kCodeTries-th burns it.
    BackupStatus Peek(const std::string& codeId, const std::string& codeHash, std::int64_t now, CodeInfo& out);
    // Uses the code: the account gets `newSecretHash` (its old secret answers
    // Moved from now on). Replay when `keyHash` redeemed it before.
    BackupStatus Redeem(const std::string& codeId, const std::string& codeHash, const std::string& keyHash,
                        const std::string& newSecretHash, const std::string& wrappedSecret, std::int64_t now,
                        StoredSnapshot& out);
    // The account, its snapshots, codes and moved secrets.
    BackupStatus Delete(const std::string& account, const std::string& secretHash);

    // Counts one hit of `peer` on `bucket` in the window starting at
    // `windowStart`; false when that makes more than `limit`.
    bool Hit(const std::string& peer, const std::string& bucket, std::int64_t windowStart, int limit);

    // Versions stored for an account (tests, the admin view).
    std::vector<std::int64_t> Versions(const std::string& account);
    std::int64_t CountAccounts();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv::service
