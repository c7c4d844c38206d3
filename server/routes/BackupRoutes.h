#pragma once
// The progress backup's addresses (docs/service.md, "Progress backups"), all
// POST with form fields, all answering JSON, over HTTPS only:
//
//   /backup/create   key, snapshot                       a new save account: {account, secret, version}
//   /backup/put      account, secret, key, base, snapshot  the next version: {version, merged[, snapshot]}
//   /backup/code     account, secret                     a transfer code: {code, expiresAt, validSeconds}
//   /backup/peek     code                                what the code's backup holds: {level, stars, bricks, skins}
//   /backup/redeem   code, key                           the account moves here: {account, secret, version, snapshot}
//   /backup/delete   account, secret                     the account and everything of it: {deleted}
//
// `key` is the request's idempotency key (32 to 64 lower-case hex digits, made
// by the game and kept until the answer is in): the same request sent again
// (a retry, a resend after a crash) is answered as the first time and stored
// once. Snapshots are checked by the rules the game reads its own store with
// (profile/ProgressSnapshot.h); a refusal says why and stores nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/HttpTypes.h"
#include "storage/BackupStore.h"

namespace bv::service {

struct BackupLimits {
    int requestsPerMinute = 60;     // every backup address, per peer
    int codeTriesPer10Minutes = 20; // peeks and redeems, per peer
    std::int64_t codeSeconds = 24 * 3600;
};

struct BackupContext {
    BackupStore* store = nullptr;
    // UTC seconds; the service's clock (tests move it).
    std::function<std::int64_t()> now;
    BackupLimits limits;
};

// Registers every address above on `router`; `context` must outlive it.
void RegisterBackupRoutes(Router& router, const BackupContext& context);

// The transfer-code alphabet: no 0/O, 1/I/L, so a code read off a screen is
// typed right.
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kCodeLength = 12;
// A new random code, "ABCD-EFGH-JKMN".
std::string NewTransferCode();
// The code as typed (any case, spaces and dashes anywhere) in its 12 plain
// characters, or nothing when it cannot be a code.
std::optional<std::string> NormaliseCode(std::string_view typed);

// SHA-256 as lower-case hex.
std::string Sha256Hex(std::string_view data);

}  // namespace bv::service
