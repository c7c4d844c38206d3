/*
 * Answers the POST addresses that keep a player's progress on the server and move it to another
 * device by a short code. A route's lambda calls a function that builds a Handler around the
 * request, passes Admit, reads its fields one after another, calls the store and sends JSON. A
 * check that fails has already written the refusal, so its caller just returns. Secrets, keys and
 * codes are hashed before they reach the store, apart from a wrapped copy of the secret and a
 * code's first four characters. What lasts between requests is held by the store.
 */
#include "routes/BackupRoutes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>

#include "app/ServiceLog.h"
#include "profile/ProgressSnapshot.h"

namespace bv::service {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::string_view kTag = "BACKUP";
// Makes 64 hex digits, the length the handlers demand of 'secret' and also the length of the
// SHA-256 pad in Wrap, which would cut a longer secret short.
constexpr std::size_t kSecretBytes = 32;  // 256 bits
// Makes the 32 hex digits the handlers demand of 'account'; the two have to change together.
constexpr std::size_t kAccountBytes = 16;

// Writes the high half of a byte first, so 0xaf becomes "af". The result has two digits for each
// byte.
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// Returns an empty string when the random source fails; callers must test for it before using the
// result as an id or a secret.
std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return "";
    return Hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

// Upper case is refused because keys and secrets are hashed as text: "AB" and "ab" would give
// different hashes for the same bytes.
bool IsHex(std::string_view text, std::size_t minLength, std::size_t maxLength) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The secret travels once, in the answer that makes it; the store keeps its
// hash, and a copy wrapped with the request's key so the same request can be
// answered again. XOR with a hash of the key: only the key's holder unwraps it.
std::string Wrap(const std::string& secretHex, const std::string& key) {
    // XOR undoes itself, so the same function wraps and unwraps. Secret digit 'a' (10) with pad
    // digit '3' gives 9, and '9' with '3' gives 'a' again. Both inputs must be lower-case hex, or
    // nibble yields an index outside the digits.
    const std::string pad = Sha256Hex("brickvolley-wrap:" + key);
    std::string out;
    for (std::size_t i = 0; i < secretHex.size() && i < pad.size(); ++i) {
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out += "0123456789abcdef"[nibble(secretHex[i]) ^ nibble(pad[i])];
    }
    return out;
}

// The different prefixes keep the hashes of one text apart. Above all, the stored key hash must
// differ from the pad in Wrap, or it would unwrap the secret beside it. Changing a prefix makes
// the hashes already stored unmatchable.
std::string KeyHash(const std::string& key) { return Sha256Hex("brickvolley-key:" + key); }
std::string SecretHash(const std::string& secret) { return Sha256Hex("brickvolley-secret:" + secret); }
std::string CodeHash(const std::string& code) { return Sha256Hex("brickvolley-code:" + code); }

// Gives UTC without saying so, for example "1970-01-01 00:00:00" for 0; callers append " UTC"
// themselves.
std::string UtcText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Answers can carry a secret or a code, hence no-store. The replace handler turns invalid UTF-8
// into U+FFFD, where the default would throw out of the handler.
void Send(HttpResponse& res, int status, const Json& body) {
    res.status = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetContent(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// Refusals name the address and the peer, never a secret or a code.
void Refuse(HttpResponse& res, const HttpRequest& req, int status, const std::string& why, Json extra = Json::object()) {
    // The reason goes both to the log and to the client, so callers must keep secrets and typed
    // codes out of it. Members passed in extra, such as retryAfter, stay beside "error".
    LogWarning(kTag, req.path + " from " + (req.peer.empty() ? "an unknown peer" : req.peer) + " refused: " + why);
    extra["error"] = why;
    Send(res, status, extra);
}

// Holds references only, so it must not outlive the call that made it. Its checks return false or
// nullopt after writing the refusal; sending anything more would overwrite that answer.
class Handler {
public:
    Handler(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) : ctx_(ctx), req_(req), res_(res) {}

    // The checks every backup address makes first: TLS, the peer's rate.
    bool Admit() {
        // The comma operator runs Refuse, which returns void, and then yields the value to return;
        // the same form recurs in the methods below.
        if (!req_.tls) return Refuse(res_, req_, 403, "backups are answered over HTTPS only"), false;
        const std::int64_t now = ctx_.now();
        // Requests are counted in fixed windows of a minute, named by their start: at second 125
        // the window is 120 and retryAfter is 60 - 5 = 55.
        if (!ctx_.store->Hit(req_.peer, "backup", now - now % 60, ctx_.limits.requestsPerMinute))
            return Refuse(res_, req_, 429, "too many requests; try again in a minute", {{"retryAfter", 60 - now % 60}}),
                   false;
        return true;
    }

    // An empty value is refused like a missing one, so a returned field has at least one byte.
    std::optional<std::string> Field(const char* name, std::size_t maxLength) {
        const auto value = req_.Param(name);
        if (!value || value->empty()) return Refuse(res_, req_, 400, std::string("missing '") + name + "'"), std::nullopt;
        if (value->size() > maxLength) {
            Refuse(res_, req_, 413, std::string("'") + name + "' is longer than " + std::to_string(maxLength) + " bytes");
            return std::nullopt;
        }
        return value;
    }
    // Field tests the upper length first, so a key of 65 digits gets 413, while one of 31 digits
    // gets 400 from here.
    std::optional<std::string> HexField(const char* name, std::size_t minLength, std::size_t maxLength) {
        auto value = Field(name, maxLength);
        if (!value) return std::nullopt;
        if (!IsHex(*value, minLength, maxLength)) {
            Refuse(res_, req_, 400, std::string("'") + name + "' is not " + std::to_string(minLength) +
                                        (minLength == maxLength ? "" : " to " + std::to_string(maxLength)) +
                                        " lower-case hex digits");
            return std::nullopt;
        }
        return value;
    }
    // The snapshot field, checked like the game checks its own store.
    std::optional<std::string> Snapshot() {
        auto text = Field("snapshot", snapshot::kMaxTextBytes);
        if (!text) return std::nullopt;
        std::string why;
        // Parsing and writing the text again means that what gets stored is this code's own
        // output, not the client's bytes.
        const auto parsed = snapshot::Parse(*text, why);
        if (!parsed) return Refuse(res_, req_, 422, "snapshot refused: " + why), std::nullopt;
        return snapshot::ToText(*parsed);  // stored in the one text form
    }
    std::optional<std::string> Code() {
        const auto typed = Field("code", 64);
        if (!typed) return std::nullopt;
        const std::int64_t now = ctx_.now();
        // Code tries have their own counter, in windows of ten minutes, on top of the one in
        // Admit. It is hit before the code is normalised, so a malformed code uses up a try too; a
        // missing or overlong field does not.
        if (!ctx_.store->Hit(req_.peer, "code", now - now % 600, ctx_.limits.codeTriesPer10Minutes)) {
            Refuse(res_, req_, 429, "too many code tries; try again in a few minutes",
                   {{"retryAfter", 600 - now % 600}});
            return std::nullopt;
        }
        auto code = NormaliseCode(*typed);
        // A malformed code gets the same answer as WrongCode in Status, so the client handles one
        // case.
        if (!code) return Refuse(res_, req_, 404, "no such code", {{"reason", "wrong"}}), std::nullopt;
        return code;
    }

    // The answer for a status that is not a success.
    void Status(BackupStatus status) {
        // Call it only for a status that is not a success. Failed has no case of its own and ends
        // in the default 503, as does a Conflict that a caller passes on.
        switch (status) {
            case BackupStatus::NoAccount: return Refuse(res_, req_, 404, "no such account");
            case BackupStatus::WrongSecret: return Refuse(res_, req_, 403, "the secret does not open this account");
            case BackupStatus::Moved:
                return Refuse(res_, req_, 409, "this progress moved to another device", {{"moved", true}});
            case BackupStatus::WrongCode: return Refuse(res_, req_, 404, "no such code", {{"reason", "wrong"}});
            case BackupStatus::UsedCode: return Refuse(res_, req_, 410, "this code was already used", {{"reason", "used"}});
            case BackupStatus::ExpiredCode: return Refuse(res_, req_, 410, "this code has expired", {{"reason", "expired"}});
            case BackupStatus::BurntCode:
                return Refuse(res_, req_, 410, "this code was tried wrongly too often and no longer works",
                              {{"reason", "burnt"}});
            default: return Refuse(res_, req_, 503, "storage unavailable; try again later");
        }
    }

    const BackupContext& ctx_;
    const HttpRequest& req_;
    HttpResponse& res_;
};

// Lets the snapshot sit in the answer as JSON and not as a quoted string. With exceptions off, bad
// text gives a discarded value instead of a throw.
Json SnapshotJson(const std::string& text) { return Json::parse(text, nullptr, false); }

// Handed to the store by HandlePut as the way to join two snapshots. If only one side parses, that
// side is kept whole; if neither does, the incoming text wins.
std::string MergeTexts(const std::string& head, const std::string& incoming) {
    std::string why;
    const auto a = snapshot::Parse(head, why);
    const auto b = snapshot::Parse(incoming, why);
    if (!a) return incoming;  // a stored snapshot was checked when it came in
    if (!b) return head;
    return snapshot::ToText(snapshot::Merge(*a, *b));
}

void HandleCreate(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    const auto key = h.HexField("key", 32, 64);
    if (!key) return;
    const auto snap = h.Snapshot();
    if (!snap) return;
    // A Conflict draws a new account and secret, for three tries in all. Running out of tries or
    // of random bytes leads to the 503 below.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string account = RandomHex(kAccountBytes), secret = RandomHex(kSecretBytes);
        if (account.empty() || secret.empty()) break;
        StoredSnapshot out;
        const BackupStatus status =
            ctx.store->Create(KeyHash(*key), account, SecretHash(secret), Wrap(secret, *key), *snap, ctx.now(), out);
        if (status == BackupStatus::Conflict) continue;  // a one-in-2^128 clash of ids
        if (status != BackupStatus::Ok && status != BackupStatus::Replay) return h.Status(status);
        LogInfo(kTag, status == BackupStatus::Ok ? "a save account was made" : "a save account's creation was repeated");
        // The answer is built from what the store returned, not from the local account and secret:
        // on a Replay those were drawn for nothing, and the client needs the ones from the first
        // request. The same key unwraps the secret.
        return Send(res, 200, {{"account", out.account}, {"secret", Wrap(out.wrappedSecret, *key)}, {"version", out.version}});
    }
    h.Status(BackupStatus::Failed);
}

void HandlePut(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    const auto account = h.HexField("account", 32, 32);
    // Each field is read only if the one before it was good, so a bad request is refused and
    // logged once, and testing the last value covers them all.
    const auto secret = account ? h.HexField("secret", 64, 64) : std::nullopt;
    const auto key = secret ? h.HexField("key", 32, 64) : std::nullopt;
    const auto baseText = key ? h.Field("base", 20) : std::nullopt;
    if (!baseText) return;
    std::int64_t base = 0;
    const auto [end, ec] = std::from_chars(baseText->data(), baseText->data() + baseText->size(), base);
    // The whole text must be a number: "12x" stops early, "-1" is negative, and twenty nines
    // overflow and set ec. All three are refused.
    if (ec != std::errc() || end != baseText->data() + baseText->size() || base < 0)
        return Refuse(res, req, 400, "'base' is not a version number");
    const auto snap = h.Snapshot();
    if (!snap) return;
    StoredSnapshot out;
    const BackupStatus status =
        ctx.store->Put(*account, SecretHash(*secret), KeyHash(*key), base, *snap, MergeTexts, ctx.now(), out);
    if (status != BackupStatus::Ok && status != BackupStatus::Replay) return h.Status(status);
    Json answer = {{"version", out.version}, {"merged", out.merged}};
    // The stored text goes back when it may differ from what this client holds: after a merge, or
    // on a repeat whose first answer may have been lost.
    if (out.merged || status == BackupStatus::Replay) answer["snapshot"] = SnapshotJson(out.text);
    Send(res, 200, answer);
}

void HandleCode(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    const auto account = h.HexField("account", 32, 32);
    const auto secret = account ? h.HexField("secret", 64, 64) : std::nullopt;
    if (!secret) return;
    // Read once, so that expires - now is exactly the configured lifetime even after several
    // tries.
    const std::int64_t now = ctx.now();
    const std::int64_t expires = now + ctx.limits.codeSeconds;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string code = NewTransferCode();
        // Hashes the code without its hyphens, the form Code() makes of what a player types, so
        // both sides reach the same hash. The first four characters go along in clear for the
        // store to look up by.
        const std::string plain = *NormaliseCode(code);
        const BackupStatus status =
            ctx.store->NewCode(*account, SecretHash(*secret), plain.substr(0, 4), CodeHash(plain), expires, now);
        if (status == BackupStatus::Conflict) continue;  // the code's first group is taken by a live code
        if (status != BackupStatus::Ok) return h.Status(status);
        return Send(res, 200, {{"code", code}, {"expiresAt", UtcText(expires) + " UTC"}, {"validSeconds", expires - now}});
    }
    h.Status(BackupStatus::Failed);
}

void HandlePeek(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    const auto code = h.Code();
    if (!code) return;
    CodeInfo info;
    const BackupStatus status = ctx.store->Peek(code->substr(0, 4), CodeHash(*code), ctx.now(), info);
    if (status != BackupStatus::Ok) return h.Status(status);
    std::string why;
    const auto snap = snapshot::Parse(info.snapshot, why);
    // If the stored text does not parse, the player still gets an answer, with a default summary
    // and changedAt 0.
    const snapshot::Summary sum = snap ? snapshot::Summarise(*snap) : snapshot::Summary{};
    Send(res, 200, {{"level", sum.level}, {"stars", sum.stars}, {"bricks", sum.bricks}, {"skins", sum.skins},
                    {"changedAt", snap ? snap->changedAt : 0}, {"expiresAt", UtcText(info.expiresAt) + " UTC"}});
}

void HandleRedeem(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    // The key is read only after a good code, so a key in hand also means that code holds a value
    // for the calls below.
    const auto code = h.Code();
    const auto key = code ? h.HexField("key", 32, 64) : std::nullopt;
    if (!key) return;
    // The account gets a new secret for the new install. On a Replay this one goes unused, and the
    // answer unwraps the one the store returned, as in HandleCreate.
    const std::string secret = RandomHex(kSecretBytes);
    if (secret.empty()) return h.Status(BackupStatus::Failed);
    StoredSnapshot out;
    const BackupStatus status = ctx.store->Redeem(code->substr(0, 4), CodeHash(*code), KeyHash(*key),
                                                  SecretHash(secret), Wrap(secret, *key), ctx.now(), out);
    if (status != BackupStatus::Ok && status != BackupStatus::Replay) return h.Status(status);
    LogInfo(kTag, status == BackupStatus::Ok ? "a save account moved to another install by a transfer code"
                                             : "a restore was repeated");
    Send(res, 200, {{"account", out.account}, {"secret", Wrap(out.wrappedSecret, *key)}, {"version", out.version},
                    {"snapshot", SnapshotJson(out.text)}});
}

void HandleDelete(const BackupContext& ctx, const HttpRequest& req, HttpResponse& res) {
    Handler h(ctx, req, res);
    if (!h.Admit()) return;
    const auto account = h.HexField("account", 32, 32);
    const auto secret = account ? h.HexField("secret", 64, 64) : std::nullopt;
    if (!secret) return;
    const BackupStatus status = ctx.store->Delete(*account, SecretHash(*secret));
    if (status != BackupStatus::Ok) return h.Status(status);
    LogInfo(kTag, "a save account was deleted by its player");
    Send(res, 200, {{"deleted", true}});
}

}  // namespace

// Gives 64 lower-case hex digits. Wrap depends on both the length and the case.
std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

// The two added to kCodeLength are the hyphens, placed before the fifth and the ninth character,
// when the text is 4 and then 9 long.
std::string NewTransferCode() {
    std::string code;
    while (code.size() < kCodeLength + 2) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) continue;
        // Only bytes below a multiple of the alphabet's size: every character equally likely.
        const unsigned limit = 256 - 256 % kCodeAlphabet.size();
        // With an alphabet of 30 characters, say, 256 % 30 is 16, so bytes from 240 up are drawn
        // again; otherwise the first 16 characters would come up more often.
        if (byte >= limit) continue;
        if (code.size() == 4 || code.size() == 9) code += '-';
        code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    }
    return code;
}

// Accepts lower case and spaces or hyphens anywhere, so "ab cd" and "AB-CD" read the same. The
// length is checked after these are dropped; a character outside the alphabet rejects the whole
// code.
std::optional<std::string> NormaliseCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        code += c;
    }
    if (code.size() != kCodeLength) return std::nullopt;
    return code;
}

void RegisterBackupRoutes(Router& router, const BackupContext& context) {
    // The lambdas keep this pointer, so the context must live as long as the router can call them.
    const BackupContext* c = &context;
    router.Post("/backup/create", [c](const HttpRequest& req, HttpResponse& res) { HandleCreate(*c, req, res); });
    router.Post("/backup/put", [c](const HttpRequest& req, HttpResponse& res) { HandlePut(*c, req, res); });
    router.Post("/backup/code", [c](const HttpRequest& req, HttpResponse& res) { HandleCode(*c, req, res); });
    router.Post("/backup/peek", [c](const HttpRequest& req, HttpResponse& res) { HandlePeek(*c, req, res); });
    router.Post("/backup/redeem", [c](const HttpRequest& req, HttpResponse& res) { HandleRedeem(*c, req, res); });
    router.Post("/backup/delete", [c](const HttpRequest& req, HttpResponse& res) { HandleDelete(*c, req, res); });
}

}  // namespace bv::service
