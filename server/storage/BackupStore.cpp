/*
 * Carries out the rules for backup accounts, versioned snapshots, transfer codes and hit counts as
 * SQL sent through one connection. A writing operation hands a lambda to Impl::Transaction, which
 * holds the mutex, opens the transaction and ends it according to the status the lambda returns.
 * Inside, the lambda first looks for a stored answer, or checks the secret or code, then writes
 * through Append, and RememberKey records what a repeated request is to be told. SetUp has to
 * succeed before the other operations, because they expect its tables.
 */
#include "storage/BackupStore.h"

#include <mutex>

#include "app/ServiceLog.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "BACKUP";

// SetUp runs these on each call, and IF NOT EXISTS leaves a present table as it is, so a column
// added here does not reach a database that already has the table. Each statement has to begin
// with "CREATE TABLE", since the PostgreSQL connection takes its schema lock on seeing that
// prefix. backup_keys holds a version number and not the snapshot's text, so a replay reads the
// text from backup_snapshots.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS backup_accounts (id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, "
    "head BIGINT NOT NULL, created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS backup_snapshots (account TEXT NOT NULL, version BIGINT NOT NULL, "
    "body TEXT NOT NULL, stored_at BIGINT NOT NULL, PRIMARY KEY (account, version))",
    // Answers to repeat: creations and restores by key (the secret wrapped), backups by account and key.
    "CREATE TABLE IF NOT EXISTS backup_keys (key_hash TEXT PRIMARY KEY, account TEXT NOT NULL, "
    "version BIGINT NOT NULL, wrapped TEXT NOT NULL, merged INTEGER NOT NULL, stored_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS backup_moved (secret_hash TEXT PRIMARY KEY, account TEXT NOT NULL, "
    "head BIGINT NOT NULL, final_used INTEGER NOT NULL, moved_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS backup_codes (code_id TEXT PRIMARY KEY, account TEXT NOT NULL, "
    "code_hash TEXT NOT NULL, expires_at BIGINT NOT NULL, tries INTEGER NOT NULL, state TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS backup_hits (peer TEXT NOT NULL, bucket TEXT NOT NULL, window_start BIGINT NOT NULL, "
    "hits INTEGER NOT NULL, PRIMARY KEY (peer, bucket, window_start))",
};

// Used and expired codes are kept a day for their answers, then dropped.
constexpr std::int64_t kCodeKeepSeconds = 24 * 3600;
// Repeatable answers are kept a week: far longer than any retry.
constexpr std::int64_t kKeyKeepSeconds = 7 * 24 * 3600;

// Parameters and answers travel as text, so numbers are turned into strings here and back in I.
std::string N(std::int64_t v) { return std::to_string(v); }
// NULL reads as 0. Text that is not a number makes std::stoll throw, so this is for integer
// columns only.
std::int64_t I(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

// Constant time over the whole length: a hash compared byte by byte must not
// tell a guesser how much of it was right.
bool SameHash(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Each differing byte leaves bits set in diff that later equal bytes cannot clear: 'a' ^ 'c'
    // is 0x61 ^ 0x63 = 0x02, and diff stays non-zero to the end.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

// The helpers below take no lock and open no transaction themselves. They count on the caller
// holding the mutex, and those that write or lock rows count on running inside Transaction, so
// that a later failure undoes their work.
struct BackupStore::Impl {
    std::unique_ptr<SqlConnection> sql;
    // Guards the single connection, whose transaction state is shared by all callers. It is not
    // recursive: a transaction body that called a public method of the store using it would lock
    // it twice.
    std::mutex mutex;

    // Nothing means the statement failed, while an empty list means it ran and gave no rows. So
    // `!Q(...)` tests for failure only, and a lookup must also check empty().
    std::optional<std::vector<SqlRow>> Q(const std::string& text, const SqlParams& params = {}) {
        return sql->Query(text, params);
    }

    // Runs `body` in a transaction: committed when it returns a status other
    // than Failed (and the commit works), else rolled back.
    template <class F>
    BackupStatus Transaction(F&& body) {
        std::lock_guard lock(mutex);
        if (!sql->Begin()) return BackupStatus::Failed;
        BackupStatus status = body();
        // Conflict is undone as well, because a body may have written before it found the id
        // taken. Refusals such as WrongCode do commit, which is what makes a counted wrong try
        // last.
        if (status == BackupStatus::Failed || status == BackupStatus::Conflict) {
            sql->Rollback();
            return status;
        }
        // The body may already have filled the caller's output by now, so after Failed that output
        // describes something that was not stored.
        if (!sql->Commit()) {
            sql->Rollback();
            return BackupStatus::Failed;
        }
        return status;
    }

    // The account's secret hash and head, locked for the transaction.
    std::optional<std::pair<std::string, std::int64_t>> Account(const std::string& account, bool& failed) {
        // Without the row lock two processes could both read head 4 and both try to insert version
        // 5, which the primary key (account, version) refuses to the second.
        const auto rows = Q("SELECT secret_hash, head FROM backup_accounts WHERE id = $1" + std::string(sql->LockRows()),
                            {account});
        // An empty result has two causes, and `failed` tells them apart: true for a database
        // error, false for an account that does not exist.
        failed = !rows;
        if (!rows || rows->empty()) return std::nullopt;
        return std::pair{*(*rows)[0][0], I((*rows)[0][1])};
    }

    // Ok, or why the secret does not open the account.
    BackupStatus Authorise(const std::string& account, const std::string& secretHash, std::int64_t* head) {
        // The account's present secret is tried first, and backup_moved is consulted only when it
        // does not match. `head` is written only on Ok, so a caller that goes on after Moved has
        // to read the head itself.
        bool failed = false;
        const auto found = Account(account, failed);
        if (failed) return BackupStatus::Failed;
        if (found && SameHash(found->first, secretHash)) {
            if (head) *head = found->second;
            return BackupStatus::Ok;
        }
        const auto moved = Q("SELECT account FROM backup_moved WHERE secret_hash = $1", {secretHash});
        if (!moved) return BackupStatus::Failed;
        // The row must name this very account: a secret moved away from another account counts as
        // a plain wrong one here.
        if (!moved->empty() && *(*moved)[0][0] == account) return BackupStatus::Moved;
        return found ? BackupStatus::WrongSecret : BackupStatus::NoAccount;
    }

    // Gives nothing both for a missing version and for a failed query, so callers cannot tell the
    // two apart from the result.
    std::optional<std::string> SnapshotText(const std::string& account, std::int64_t version) {
        const auto rows = Q("SELECT body FROM backup_snapshots WHERE account = $1 AND version = $2",
                            {account, N(version)});
        if (!rows || rows->empty()) return std::nullopt;
        return *(*rows)[0][0];
    }

    // Stores `text` as the account's next version and drops the oldest beyond the kept few.
    std::optional<std::int64_t> Append(const std::string& account, std::int64_t head, const std::string& text,
                                       std::int64_t now) {
        // Versions rise by one and old ones are dropped by number. With five kept, head 7 stores
        // version 8 and deletes versions up to 3, leaving 4 to 8; a first version deletes up to
        // -4, which matches nothing. The account row must exist already, since the UPDATE would
        // quietly change no row without it.
        const std::int64_t version = head + 1;
        if (!Q("INSERT INTO backup_snapshots (account, version, body, stored_at) VALUES ($1, $2, $3, $4)",
               {account, N(version), text, N(now)}) ||
            !Q("UPDATE backup_accounts SET head = $2, updated_at = $3 WHERE id = $1", {account, N(version), N(now)}) ||
            !Q("DELETE FROM backup_snapshots WHERE account = $1 AND version <= $2",
               {account, N(version - kBackupVersionsKept)}))
            return std::nullopt;
        return version;
    }

    // A repeatable answer stored under `keyHash`, if any.
    std::optional<SqlRow> Key(const std::string& keyHash, bool& failed) {
        const auto rows = Q("SELECT account, version, wrapped, merged FROM backup_keys WHERE key_hash = $1", {keyHash});
        failed = !rows;
        if (!rows || rows->empty()) return std::nullopt;
        return (*rows)[0];
    }

    // Rebuilds an answer from a backup_keys row, whose columns must come in the order Key selects
    // them: account, version, wrapped, merged.
    BackupStatus Replay(const SqlRow& key, StoredSnapshot& out) {
        out.account = *key[0];
        out.version = I(key[1]);
        out.wrappedSecret = *key[2];
        out.merged = I(key[3]) != 0;
        // A version pruned since: the newest stands in for it (it holds at least as much).
        auto text = SnapshotText(out.account, out.version);
        if (!text) {
            const auto head = Q("SELECT head FROM backup_accounts WHERE id = $1", {out.account});
            if (!head) return BackupStatus::Failed;
            if (head->empty()) return BackupStatus::NoAccount;
            // The version reported changes together with the text. If the key names version 2 and
            // the account now keeps 4 to 8, the answer carries version 8, so the caller's next
            // base fits the text it received.
            out.version = I((*head)[0][0]);
            text = SnapshotText(out.account, out.version);
        }
        out.text = text.value_or("");
        return BackupStatus::Replay;
    }

    // Where a code stands for a guess: Ok for the live code it names.
    BackupStatus CheckCode(const std::string& codeId, const std::string& codeHash, std::int64_t now,
                           std::string& account, std::int64_t& expiresAt) {
        // The row is locked because the try count is read here and written back below; two
        // processes guessing at once could otherwise both store the same count.
        const auto rows = Q("SELECT account, code_hash, expires_at, tries, state FROM backup_codes WHERE code_id = $1" +
                                  std::string(sql->LockRows()),
                              {codeId});
        if (!rows) return BackupStatus::Failed;
        if (rows->empty()) return BackupStatus::WrongCode;
        const SqlRow& row = (*rows)[0];
        const std::string state = *row[4];
        // The hash is compared before the state, so only someone holding the right code learns
        // that it is used, burnt or expired. A wrong one gets WrongCode in each state.
        if (!SameHash(*row[1], codeHash)) {
            if (state == "live") {
                // With kCodeTries at 5, a row holding 3 tries goes to 4 and stays live, and the
                // next wrong guess makes 5 and burns it. Codes in another state are not counted,
                // so a used or replaced code keeps its state.
                const std::int64_t tries = I(row[3]) + 1;
                if (!Q("UPDATE backup_codes SET tries = $2, state = $3 WHERE code_id = $1",
                         {codeId, N(tries), tries >= kCodeTries ? "burnt" : "live"}))
                    return BackupStatus::Failed;
            }
            return BackupStatus::WrongCode;
        }
        if (state == "burnt") return BackupStatus::BurntCode;
        if (state == "used") return BackupStatus::UsedCode;
        if (state != "live") return BackupStatus::WrongCode;  // replaced by a newer code
        // The expiry second itself is already too late: a code with expires_at 1000 works at 999
        // and not at 1000.
        if (now >= I(row[2])) return BackupStatus::ExpiredCode;
        account = *row[0];
        expiresAt = I(row[2]);
        return BackupStatus::Ok;
    }

    // Clears out stale keys of all accounts, then adds this one. The insert is a plain one, so a
    // key hash already present makes it fail, and the caller's whole transaction with it. Callers
    // therefore look the key up first.
    bool RememberKey(const std::string& keyHash, const StoredSnapshot& s, std::int64_t now) {
        return Q("DELETE FROM backup_keys WHERE stored_at < $1", {N(now - kKeyKeepSeconds)}) &&
               Q("INSERT INTO backup_keys (key_hash, account, version, wrapped, merged, stored_at) "
                 "VALUES ($1, $2, $3, $4, $5, $6)",
                 {keyHash, s.account, N(s.version), s.wrappedSecret, N(s.merged ? 1 : 0), N(now)});
    }
};

// The store takes over the connection, which must not be null: the methods use it without a check.
BackupStore::BackupStore(std::unique_ptr<SqlConnection> sql) : impl_(std::make_unique<Impl>()) {
    impl_->sql = std::move(sql);
}
// Defined here because Impl is complete only in this file, and unique_ptr needs the full type to
// destroy it.
BackupStore::~BackupStore() = default;

std::string_view BackupStore::Kind() const { return impl_->sql->Kind(); }

// One transaction covers all the tables, so a failure part way leaves no half-made schema from
// this call. On PostgreSQL it also holds the advisory lock from the first statement until the end.
bool BackupStore::SetUp() {
    return impl_->Transaction([&] {
               for (const char* statement : kSchema)
                   if (!impl_->Q(statement)) return BackupStatus::Failed;
               return BackupStatus::Ok;
           }) == BackupStatus::Ok;
}

BackupStatus BackupStore::Create(const std::string& keyHash, const std::string& account, const std::string& secretHash,
                                 const std::string& wrappedSecret, const std::string& snapshot, std::int64_t now,
                                 StoredSnapshot& out) {
    Impl& s = *impl_;
    return s.Transaction([&] {
        bool failed = false;
        // The key is looked up before the id, so a repeated request gets the first account and
        // wrapped secret back, whatever account and secret it carries itself.
        if (const auto key = s.Key(keyHash, failed)) return s.Replay(*key, out);
        if (failed) return BackupStatus::Failed;
        const auto taken = s.Q("SELECT 1 FROM backup_accounts WHERE id = $1", {account});
        if (!taken) return BackupStatus::Failed;
        if (!taken->empty()) return BackupStatus::Conflict;
        // The row starts with head 0 and has to exist before Append, which stores version 1 and
        // moves the head to it.
        if (!s.Q("INSERT INTO backup_accounts (id, secret_hash, head, created_at, updated_at) VALUES ($1, $2, 0, $3, $3)",
                 {account, secretHash, N(now)}))
            return BackupStatus::Failed;
        const auto version = s.Append(account, 0, snapshot, now);
        if (!version) return BackupStatus::Failed;
        out = {account, *version, snapshot, wrappedSecret, false};
        if (!s.RememberKey(keyHash, out, now)) return BackupStatus::Failed;
        return BackupStatus::Ok;
    });
}

BackupStatus BackupStore::Put(const std::string& account, const std::string& secretHash, const std::string& keyHash,
                              std::int64_t base, const std::string& snapshot, const MergeTexts& merge,
                              std::int64_t now, StoredSnapshot& out) {
    Impl& s = *impl_;
    // Backups are remembered per account: another account cannot replay them.
    const std::string scopedKey = account + ":" + keyHash;
    return s.Transaction([&] {
        std::int64_t head = 0;
        // Moved is let through here, unlike the other refusals, because an old secret may still
        // have its one last backup to make.
        BackupStatus auth = s.Authorise(account, secretHash, &head);
        if (auth == BackupStatus::Failed || auth == BackupStatus::NoAccount || auth == BackupStatus::WrongSecret)
            return auth;
        bool failed = false;
        // Looked up before final_used is tested, so repeating the last backup of a moved secret
        // finds its key and does not merge a second time.
        if (const auto key = s.Key(scopedKey, failed)) {
            const BackupStatus replay = s.Replay(*key, out);
            // A moved secret still hears Moved on a repeat, so the device learns of the move even
            // if the first answer was lost.
            return auth == BackupStatus::Moved && replay == BackupStatus::Replay ? BackupStatus::Moved : replay;
        }
        if (failed) return BackupStatus::Failed;
        if (auth == BackupStatus::Moved) {
            // The old device's last word: merged once, then it is a stranger here.
            const auto moved = s.Q("SELECT final_used FROM backup_moved WHERE secret_hash = $1", {secretHash});
            if (!moved || moved->empty()) return BackupStatus::Failed;
            if (I((*moved)[0][0]) != 0) return BackupStatus::Moved;
            bool accountFailed = false;
            // Authorise left `head` at 0 for a moved secret, so the real head is read, and the
            // account row locked, here.
            const auto current = s.Account(account, accountFailed);
            if (!current) return BackupStatus::Failed;
            const auto headText = s.SnapshotText(account, current->second);
            if (!headText) return BackupStatus::Failed;
            // The merge function runs while the mutex is held and the transaction is open, so it
            // must not call back into the store and should be quick.
            const auto version = s.Append(account, current->second, merge(*headText, snapshot), now);
            // The flag is set in the same transaction as the merged version: if either write
            // fails, neither stays, and the last backup can be tried again.
            if (!version ||
                !s.Q("UPDATE backup_moved SET final_used = 1 WHERE secret_hash = $1", {secretHash}))
                return BackupStatus::Failed;
            out = {account, *version, "", "", true};
            if (!s.RememberKey(scopedKey, out, now)) return BackupStatus::Failed;
            return BackupStatus::Moved;
        }
        std::string text = snapshot;
        bool merged = false;
        // A base other than the head means the sender had not seen the newest version. With base 3
        // and head 5 the text is merged with version 5 and stored as 6; with base 5 it is stored
        // as 6 unchanged.
        if (base != head) {
            const auto headText = s.SnapshotText(account, head);
            if (!headText) return BackupStatus::Failed;
            text = merge(*headText, snapshot);
            merged = true;
        }
        const auto version = s.Append(account, head, text, now);
        if (!version) return BackupStatus::Failed;
        out = {account, *version, text, "", merged};
        if (!s.RememberKey(scopedKey, out, now)) return BackupStatus::Failed;
        return BackupStatus::Ok;
    });
}

BackupStatus BackupStore::NewCode(const std::string& account, const std::string& secretHash, const std::string& codeId,
                                  const std::string& codeHash, std::int64_t expiresAt, std::int64_t now) {
    Impl& s = *impl_;
    return s.Transaction([&] {
        const BackupStatus auth = s.Authorise(account, secretHash, nullptr);
        if (auth != BackupStatus::Ok) return auth;
        // A code goes once it has been expired for more than a day: with expires_at 100000 the row
        // is deleted when `now` passes 186400. Until then its row remains, so a late guess can
        // still be told why it is refused.
        if (!s.Q("DELETE FROM backup_codes WHERE expires_at < $1", {N(now - kCodeKeepSeconds)}) ||
            !s.Q("UPDATE backup_codes SET state = 'replaced' WHERE account = $1 AND state = 'live'", {account}))
            return BackupStatus::Failed;
        // The account's live code has been marked replaced by now. When the new id is taken,
        // Conflict rolls that back, and the earlier code goes on working while the caller picks
        // another id.
        const auto taken = s.Q("SELECT 1 FROM backup_codes WHERE code_id = $1", {codeId});
        if (!taken) return BackupStatus::Failed;
        if (!taken->empty()) return BackupStatus::Conflict;
        if (!s.Q("INSERT INTO backup_codes (code_id, account, code_hash, expires_at, tries, state) "
                 "VALUES ($1, $2, $3, $4, 0, 'live')",
                 {codeId, account, codeHash, N(expiresAt)}))
            return BackupStatus::Failed;
        return BackupStatus::Ok;
    });
}

BackupStatus BackupStore::Peek(const std::string& codeId, const std::string& codeHash, std::int64_t now, CodeInfo& out) {
    Impl& s = *impl_;
    // A wrong try must be counted even though the answer is a refusal: the
    // transaction commits every status but Failed.
    return s.Transaction([&] {
        // The output's account and expiry are filled only when the code is live and right; other
        // results leave them untouched.
        const BackupStatus status = s.CheckCode(codeId, codeHash, now, out.account, out.expiresAt);
        if (status != BackupStatus::Ok) return status;
        bool failed = false;
        const auto account = s.Account(out.account, failed);
        // A code whose account no longer exists is answered like a wrong code.
        if (!account) return failed ? BackupStatus::Failed : BackupStatus::WrongCode;
        out.snapshot = s.SnapshotText(out.account, account->second).value_or("");
        return BackupStatus::Ok;
    });
}

BackupStatus BackupStore::Redeem(const std::string& codeId, const std::string& codeHash, const std::string& keyHash,
                                 const std::string& newSecretHash, const std::string& wrappedSecret, std::int64_t now,
                                 StoredSnapshot& out) {
    Impl& s = *impl_;
    return s.Transaction([&] {
        bool failed = false;
        // This has to come before CheckCode: after the first success the code is marked used, and
        // a repeat of the same request would get UsedCode in place of its answer.
        if (const auto key = s.Key(keyHash, failed)) return s.Replay(*key, out);
        if (failed) return BackupStatus::Failed;
        std::string account;
        std::int64_t expiresAt = 0;
        const BackupStatus status = s.CheckCode(codeId, codeHash, now, account, expiresAt);
        if (status != BackupStatus::Ok) return status;
        const auto current = s.Account(account, failed);
        if (!current) return failed ? BackupStatus::Failed : BackupStatus::WrongCode;
        // These three writes belong together. The old hash must go into backup_moved before the
        // account row is given the new one, with final_used 0, which leaves the old device one
        // merge through Put. No snapshot is added, so the head and version stay as they were.
        if (!s.Q("UPDATE backup_codes SET state = 'used' WHERE code_id = $1", {codeId}) ||
            !s.Q("INSERT INTO backup_moved (secret_hash, account, head, final_used, moved_at) VALUES ($1, $2, $3, 0, $4)",
                 {current->first, account, N(current->second), N(now)}) ||
            !s.Q("UPDATE backup_accounts SET secret_hash = $2, updated_at = $3 WHERE id = $1",
                 {account, newSecretHash, N(now)}))
            return BackupStatus::Failed;
        out = {account, current->second, s.SnapshotText(account, current->second).value_or(""), wrappedSecret, false};
        if (!s.RememberKey(keyHash, out, now)) return BackupStatus::Failed;
        return BackupStatus::Ok;
    });
}

BackupStatus BackupStore::Delete(const std::string& account, const std::string& secretHash) {
    Impl& s = *impl_;
    return s.Transaction([&] {
        // Only the account's present secret may delete: one that a restore moved away gets Moved
        // here, and nothing is removed.
        const BackupStatus auth = s.Authorise(account, secretHash, nullptr);
        if (auth != BackupStatus::Ok) return auth;
        // Each entry carries its own column name because backup_accounts is keyed by id and the
        // others by account. The keys go too, so an earlier creation or restore of this account is
        // no longer replayed.
        for (const char* table : {"backup_snapshots WHERE account", "backup_codes WHERE account",
                                  "backup_moved WHERE account", "backup_keys WHERE account", "backup_accounts WHERE id"})
            if (!s.Q(std::string("DELETE FROM ") + table + " = $1", {account})) return BackupStatus::Failed;
        return BackupStatus::Ok;
    });
}

bool BackupStore::Hit(const std::string& peer, const std::string& bucket, std::int64_t windowStart, int limit) {
    Impl& s = *impl_;
    bool allowed = true;
    const BackupStatus status = s.Transaction([&] {
        // Rows of windows that began more than an hour before this one are dropped for all peers
        // and buckets, which keeps the table small without a separate cleanup. The upsert then
        // makes the first hit 1 and adds one for each later hit.
        if (!s.Q("DELETE FROM backup_hits WHERE window_start < $1", {N(windowStart - 3600)}) ||
            !s.Q("INSERT INTO backup_hits (peer, bucket, window_start, hits) VALUES ($1, $2, $3, 1) "
                 "ON CONFLICT (peer, bucket, window_start) DO UPDATE SET hits = backup_hits.hits + 1",
                 {peer, bucket, N(windowStart)}))
            return BackupStatus::Failed;
        const auto rows = s.Q("SELECT hits FROM backup_hits WHERE peer = $1 AND bucket = $2 AND window_start = $3",
                              {peer, bucket, N(windowStart)});
        if (!rows || rows->empty()) return BackupStatus::Failed;
        // The present hit is already included: with a limit of 3 the third call is allowed and the
        // fourth refused. Refused hits are committed too and go on counting.
        allowed = I((*rows)[0][0]) <= limit;
        return BackupStatus::Ok;
    });
    // A database that cannot count does not lock every player out.
    return status == BackupStatus::Failed || allowed;
}

// Oldest version first. An empty list means an unknown account or a failed query alike.
std::vector<std::int64_t> BackupStore::Versions(const std::string& account) {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::int64_t> out;
    if (const auto rows = impl_->Q("SELECT version FROM backup_snapshots WHERE account = $1 ORDER BY version", {account}))
        for (const auto& row : *rows) out.push_back(I(row[0]));
    return out;
}

std::int64_t BackupStore::CountAccounts() {
    std::lock_guard lock(impl_->mutex);
    const auto rows = impl_->Q("SELECT COUNT(*) FROM backup_accounts");
    // -1 marks a failed query, so it is not mistaken for a store with no accounts.
    return rows && !rows->empty() ? I((*rows)[0][0]) : -1;
}

}  // namespace bv::service
