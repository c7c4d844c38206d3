/*
 * Keeps a copy of the player's progress on a web service and moves it between devices by transfer
 * code. Step drives the work, one request at a time: a confirmed restore first, then a backup
 * already written down, then a wanted code, then a new snapshot. Backups and restores are saved to
 * the state file before they are sent, so they survive a restart. Answers come back through
 * Answered, which updates the account, the version and the digest that later steps compare
 * against. Start has to succeed before requests can go out, and Stop undoes what it registered.
 */
#include "services/CloudBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <fstream>
#include <random>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsTransaction.h"
#include "platform/services/Clock.h"
#include "platform/services/Settings.h"
#include "profile/AppInitInfo.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "BACKUP";
// 4 << 20 is 4,194,304 bytes. Load does not read a larger file; it parses empty text instead and
// so treats the file as damaged.
constexpr std::uintmax_t kMaxStateBytes = 4u << 20;  // a pending snapshot with a long saved board
using Json = nlohmann::json;

// Each 32-bit word yields eight digits, lowest four bits first. RandomHex(16) therefore draws four
// words for 32 digits, the length Load demands of a stored request key.
std::string RandomHex(std::size_t bytes) {
    // The operating system's source: keys of two installs must never meet.
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    while (out.size() < bytes * 2) {
        const unsigned word = source();
        for (int shift = 0; shift < 32 && out.size() < bytes * 2; shift += 4) out += kHex[(word >> shift) & 0xf];
    }
    return out;
}

// Owner-only, synced, then renamed over the old: the secret is never readable
// by others, and a crash leaves the old state or the new one.
bool WritePrivately(const std::filesystem::path& file, const std::string& text) {
    // The temp file sits beside the target because rename replaces a file in one step only within
    // the same file system.
    const std::string temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);  // a leftover temp file of other rights
    // A short write counts as a failure. In the next two lines the call stands left of "&& ok", so
    // fsync and close still run after an earlier failure and the descriptor is not leaked.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Exact length and lower case only: an upper-case "A" is refused.
bool IsHex(const std::string& s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The values of a snapshot without its moment: what decides whether anything
// changed. From the text the backup sends anyway: its keys come sorted
// ("changedAt", "format", "values"), so the values are all after the first comma.
std::string DigestOfText(std::string_view text) {
    // Cutting there drops the moment: two snapshots that differ only in a changedAt of 5 and 9 get
    // the same digest. Text without a comma is hashed whole.
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // The length goes in beside the hash, so texts of different length never compare equal, even
    // if their hashes collide.
    return std::to_string(h) + ":" + std::to_string(text.size());
}
std::string Digest(const snapshot::Snapshot& s) { return DigestOfText(snapshot::ToText(s)); }

// Why an answer failed, for the player: one short line.
std::string Reason(const WebResponse& r) {
    if (r.error == WebError::HttpStatus) {
        // Parsing without exceptions turns a body that is not JSON into a value that is no object,
        // which leads to the status line below. An "error" of "code expired" becomes "Code
        // expired."; a 503 with an HTML page becomes "The game server refused (503).".
        const Json body = Json::parse(r.body, nullptr, false);
        if (body.is_object() && body.contains("error") && body["error"].is_string()) {
            std::string why = body["error"].get<std::string>();
            if (!why.empty()) why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
            return why.substr(0, 120) + ".";
        }
        return "The game server refused (" + std::to_string(r.status) + ").";
    }
    return "The game server cannot be reached. Try again later.";
}

// The short code for the program to branch on, as Reason is the sentence for the player. Empty
// when the answer carries none, which makes the peek handler fall back to Reason.
std::string ReasonCode(const WebResponse& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    return body.is_object() && body.contains("reason") && body["reason"].is_string() ? body["reason"].get<std::string>() : "";
}

}  // namespace

struct CloudBackup::Impl {
    struct FrameHook : RuntimeSystem {
        CloudBackup* owner = nullptr;
        void EndOfFrame() override { owner->Step(Time::unscaledTime()); }
    };
    // The kind of the one request in flight. Step sends nothing unless this is None; Send sets it,
    // and the answer or a cancel puts it back.
    enum class Request { None, Backup, Code, Peek, Redeem, Delete };

    bool started = false;
    bool everyFrame = false;
    FrameHook hook;
    std::filesystem::path stateFile;
    std::string base;  // "https://host:port"
    WebClient* client = nullptr;
    WebRequestOptions options;
    double minInterval = kDefaultMinInterval;

    // Kept in the state file.
    std::string account, secret;
    // The backup version last reported by the service. A new backup carries it as "base", the
    // version its changes build on.
    std::int64_t version = 0;
    std::string sentDigest;   // what the service holds (as far as we know)
    std::int64_t changedAt = 0;  // UTC seconds of the last change to a progress key
    Json pendingBackup;       // {key, base, snapshot, create}: written down before it is sent
    Json pendingRestore;      // {key, code}

    // In memory.
    Request request = Request::None;
    WebClient::RequestId requestId = 0;
    // Seconds on the clock that is passed to Step. nextAt is the earliest time for the next try,
    // and backoff is the current wait, 0 when the last attempt did not fail. lastSentAt starts far
    // in the past so that the minimum interval cannot hold up the first backup.
    double now = 0, nextAt = 0, lastSentAt = -1e9, backoff = 0;
    bool on = true;         // backups on (the stored setting)
    bool dirty = false;     // a progress key was written since the last backup was taken
    bool applying = false;  // our own writes (a restore, a merge) are not the player's changes
    int failures = 0;
    // Stays set while an install without an account makes its first backup, and is cleared when
    // the code request itself goes out.
    bool wantCode = false;
    CodeState code;
    PeekState peek;
    ActionState restoreState, deleteState;
    std::string note;
    int restores = 0;

    // The pending requests are left out when null, so a finished one disappears from the file with
    // the next save. Step checks the result before it sends a new backup.
    bool Save() {
        Json state = {{"account", account}, {"secret", secret}, {"version", version}, {"sent", sentDigest},
                      {"changedAt", changedAt}};
        if (!pendingBackup.is_null()) state["pendingBackup"] = pendingBackup;
        if (!pendingRestore.is_null()) state["pendingRestore"] = pendingRestore;
        if (WritePrivately(stateFile, state.dump())) return true;
        Log::Error(kTag, "cannot write '" + stateFile.string() + "'");
        return false;
    }

    void Load() {
        std::error_code ec;
        // No file is the normal first run: the fields keep the empty values Start gave them.
        if (!std::filesystem::exists(stateFile, ec)) return;
        std::string text;
        // On an error file_size returns the largest value its type holds, which fails the size
        // limit, so such a file also ends as empty text.
        if (std::filesystem::is_regular_file(stateFile, ec) && std::filesystem::file_size(stateFile, ec) <= kMaxStateBytes) {
            std::ifstream in(stateFile, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Others must never have been able to read the secret: tighten a file that was loosened.
        ::chmod(stateFile.c_str(), 0600);
        const Json s = Json::parse(text, nullptr, false);
        const auto str = [&](const char* k) { return s.contains(k) && s[k].is_string() ? s[k].get<std::string>() : std::string(); };
        if (!s.is_object()) {
            Log::Error(kTag, "'" + stateFile.string() + "' is damaged; this install starts a new backup");
            return;
        }
        account = str("account");
        secret = str("secret");
        // The account is 32 hex digits and the secret 64. If either is malformed both are dropped,
        // because requests send them as a pair.
        if (!account.empty() && (!IsHex(account, 32) || !IsHex(secret, 64))) {
            Log::Error(kTag, "the save account in '" + stateFile.string() + "' is damaged; this install starts a new backup");
            account.clear();
            secret.clear();
        }
        version = s.contains("version") && s["version"].is_number_integer() ? s["version"].get<std::int64_t>() : 0;
        sentDigest = str("sent");
        changedAt = s.contains("changedAt") && s["changedAt"].is_number_integer() ? s["changedAt"].get<std::int64_t>() : 0;
        // A request written down is sent as it stands: only one of the shape this game writes.
        const auto keyOk = [](const Json& j) {
            return j.contains("key") && j["key"].is_string() && IsHex(j["key"].get<std::string>(), 32);
        };
        if (s.contains("pendingBackup")) {
            const Json& p = s["pendingBackup"];
            // SendPendingBackup reads "key" and "snapshot" without checking them, and nlohmann's
            // get throws on a wrong type. This test is what keeps a damaged file from causing that
            // later.
            if (p.is_object() && keyOk(p) && p.contains("snapshot") && p["snapshot"].is_string() &&
                p.contains("base") && p["base"].is_number_integer() && p.contains("create") && p["create"].is_boolean())
                pendingBackup = p;
            else
                Log::Error(kTag, "the backup written down in '" + stateFile.string() + "' is damaged; a new one is taken");
        }
        if (s.contains("pendingRestore")) {
            const Json& p = s["pendingRestore"];
            if (p.is_object() && keyOk(p) && p.contains("code") && p["code"].is_string())
                pendingRestore = p;
            else
                Log::Error(kTag, "the restore written down in '" + stateFile.string() + "' is damaged; it is dropped");
        }
    }

    // The wait starts at kFirstRetrySeconds and doubles with each failure in a row, so it runs
    // one, two, four times that value until kMaxRetrySeconds caps it. Only the first failure of a
    // run is logged, so a long outage does not fill the log.
    void Fail(const std::string& why) {
        backoff = backoff <= 0 ? kFirstRetrySeconds : std::min(backoff * 2, kMaxRetrySeconds);
        nextAt = now + backoff;
        if (failures++ == 0) Log::Warning(kTag, "backup failed (" + why + "); it stays written down and is sent again later");
    }
    void Succeeded() {
        if (failures > 0) Log::Info(kTag, "backups resumed after " + std::to_string(failures) + " failed attempts");
        failures = 0;
        backoff = 0;
        // Ends the wait at once, so work that was held back can go out on the next Step.
        nextAt = now;
    }

    // Starts a request and records its kind and id. Callers make sure that no other one is in
    // flight, either because Step has checked or because they have cancelled it.
    void Send(Request kind, const std::string& path, const FormFields& form, CloudBackup& self) {
        request = kind;
        requestId = client->Post(base + path, form, options, [this, &self](const WebResponse& r) {
            // The kind is copied out first because the fields are reset before the answer is
            // handled. The handlers thus run with the object already idle.
            const Request done = request;
            request = Request::None;
            requestId = 0;
            Answered(done, r, self);
        });
    }

    // While the flag is up the write listener returns early. Without it, restored values would
    // count as new play, mark the store dirty and move changedAt to the present.
    void Apply(const snapshot::Snapshot& s) {
        applying = true;
        ApplySnapshot(PlayerPrefs::Instance(), s);
        applying = false;
    }

    // The account starts over: what is here stays, and goes out as a new account.
    void ForgetAccount(const std::string& why) {
        Log::Warning(kTag, why);
        account.clear();
        secret.clear();
        version = 0;
        sentDigest.clear();
        // With no account and no digest, a later Step takes a fresh snapshot and posts it to
        // create, as long as backups are on and WorthKeeping finds something or a code is wanted.
        // The player's stored progress is not touched here.
        dirty = true;
        pendingBackup = nullptr;
        Save();
    }

    void SendPendingBackup(CloudBackup& self) {
        // A retry repeats the key and snapshot exactly as they were written down, even if the
        // player has played on since. A create has no credentials yet; a put adds them and the
        // base version, for example "7".
        const bool create = pendingBackup.value("create", false);
        FormFields form = {{"key", pendingBackup["key"].get<std::string>()},
                           {"snapshot", pendingBackup["snapshot"].get<std::string>()}};
        if (!create) {
            form.push_back({"account", account});
            form.push_back({"secret", secret});
            form.push_back({"base", std::to_string(pendingBackup.value("base", std::int64_t{0}))});
        }
        // Counted from the moment of sending, not of the answer, so a failed attempt also starts
        // the minimum interval anew.
        lastSentAt = now;
        Send(Request::Backup, create ? "/backup/create" : "/backup/put", form, self);
    }

    // Applies what the service holds, merged with what changed here since `sent`.
    void TakeFromService(const snapshot::Snapshot& server, const std::string& sentSnapshotDigest) {
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        const snapshot::Snapshot local = TakeSnapshot(prefs, changedAt);
        // If the store still matches what was sent, the player changed nothing meanwhile and the
        // service's copy can replace it whole. Otherwise the two are merged, so play during the
        // request is not lost.
        const snapshot::Snapshot result = Digest(local) == sentSnapshotDigest ? server : snapshot::Merge(server, local);
        // Comparing first spares the store a rewrite and the profile a reload when both sides
        // already agree.
        if (Digest(result) != Digest(local)) Apply(result);
        sentDigest = Digest(server);
        // What changed here meanwhile goes out with the next backup.
        dirty = Digest(result) != sentDigest;
        changedAt = std::max(changedAt, result.changedAt);
    }

    void BackupAnswered(const WebResponse& r) {
        const Json body = Json::parse(r.body, nullptr, false);
        std::string why;
        // The digest is taken from the snapshot that was sent, not from the store as it is now. A
        // change made during the request would otherwise be recorded as already backed up.
        const auto sent = snapshot::Parse(pendingBackup.value("snapshot", ""), why);
        const std::string sentSnapshotDigest = sent ? Digest(*sent) : "";
        if (r.ok()) {
            if (!body.is_object() || !body.contains("version") || !body["version"].is_number_integer())
                return Fail("the answer is not the service's");
            if (pendingBackup.value("create", false)) {
                // Both credentials are checked before either is stored. On a malformed answer Fail
                // keeps the pending backup, and the same create is tried again.
                if (!body.contains("account") || !body["account"].is_string() || !IsHex(body["account"].get<std::string>(), 32) ||
                    !body.contains("secret") || !body["secret"].is_string() || !IsHex(body["secret"].get<std::string>(), 64))
                    return Fail("the answer is not the service's");
                account = body["account"].get<std::string>();
                secret = body["secret"].get<std::string>();
                Log::Info(kTag, "a save account was made for this install");
            }
            version = body["version"].get<std::int64_t>();
            sentDigest = sentSnapshotDigest;
            if (body.contains("snapshot")) {
                const auto server = snapshot::Parse(body["snapshot"].dump(), why);
                if (server) TakeFromService(*server, sentSnapshotDigest);
                else Log::Warning(kTag, "the service's merged progress was refused: " + why);
            }
            // Cleared only after the answer has been taken in. Until Save succeeds the file still
            // holds the request, so a crash before that point leads to a resend rather than a lost
            // backup.
            pendingBackup = nullptr;
            Save();
            Succeeded();
            if (!note.empty() && note.find("reached") != std::string::npos) note.clear();
            return;
        }
        if (r.error == WebError::HttpStatus) {
            // Of the 409 answers, only one with "moved" set to true gives up the account; another
            // 409 falls through to Fail and is retried.
            if (r.status == 409 && body.is_object() && body.value("moved", false)) {
                note = "Your progress moved to another device. This device keeps playing on its own.";
                return ForgetAccount("this install's progress moved to another device; it carries on as a new account");
            }
            if (r.status == 404 || r.status == 403)
                return ForgetAccount("the service no longer knows this install's account (" + std::to_string(r.status) +
                                     "); it carries on as a new account");
            if (r.status == 422 || r.status == 413 || r.status == 400) {
                // Sent again it would be refused again: wait for the next change.
                Log::Error(kTag, "the service refused a backup: " + Reason(r));
                // Recorded as sent although the service did not take it: Step then finds an
                // unchanged snapshot equal to this digest and does not send it again.
                sentDigest = sentSnapshotDigest;
                pendingBackup = nullptr;
                Save();
                return;  // until the next change
            }
        }
        // Reached without an HTTP answer and for statuses not handled above, such as 429 or 500.
        // The pending backup stays in place and goes again after the wait.
        Fail(r.message.empty() ? Reason(r) : r.message);
    }

    void RedeemAnswered(const WebResponse& r, CloudBackup& self) {
        const Json body = Json::parse(r.body, nullptr, false);
        if (!r.ok()) {
            // A status below 500 other than 429 is a final refusal, so the written-down restore is
            // dropped. A 429, a 5xx or no answer leaves it for another try.
            if (r.error == WebError::HttpStatus && r.status != 429 && r.status < 500) {
                restoreState = {Phase::Failed, Reason(r)};
                pendingRestore = nullptr;
                Save();
                return;
            }
            // Not answered: written down, so it goes again (also after a restart).
            restoreState = {Phase::Waiting, "Waiting for the game server..."};
            Fail(r.message);
            return;
        }
        std::string why;
        // The whole answer is checked before anything is applied, so a malformed one leaves store,
        // account and version as they were.
        const bool shaped = body.is_object() && body.contains("account") && body["account"].is_string() &&
                            IsHex(body["account"].get<std::string>(), 32) && body.contains("secret") &&
                            body["secret"].is_string() && IsHex(body["secret"].get<std::string>(), 64) &&
                            body.contains("version") && body["version"].is_number_integer() && body.contains("snapshot");
        const auto backup = shaped ? snapshot::Parse(body["snapshot"].dump(), why) : std::nullopt;
        if (!backup) {
            restoreState = {Phase::Failed, "The game server's answer could not be read."};
            Log::Error(kTag, "a restore's answer was refused: " + (shaped ? why : std::string("not the service's")));
            pendingRestore = nullptr;
            Save();
            return;
        }
        // The backup is what the player chose: it counts as the newer side.
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        snapshot::Snapshot local = TakeSnapshot(prefs, 0);
        // Both sides carry the same moment now, so recent play on this device cannot outrank the
        // backup in the merge by being later.
        local.changedAt = backup->changedAt;
        const snapshot::Snapshot merged = snapshot::Merge(local, *backup);
        // The store is written before the new account is saved. If the game stops in between, the
        // state file still holds the restore with its key, and the next start sends it again.
        Apply(merged);
        account = body["account"].get<std::string>();
        secret = body["secret"].get<std::string>();
        version = body["version"].get<std::int64_t>();
        sentDigest = Digest(*backup);
        dirty = Digest(merged) != sentDigest;  // what this install added goes out next
        changedAt = merged.changedAt;
        pendingBackup = nullptr;  // it was for the account this install had
        pendingRestore = nullptr;
        Save();
        Succeeded();
        ++restores;
        restoreState = {Phase::Done, "Your progress is on this device now."};
        Log::Info(kTag, "progress restored from a transfer code (backup version " + std::to_string(version) + ")");
        (void)self;
    }

    // Hands the answer to the code for its kind. Backup and restore have their own handlers that
    // plan retries; a failed code, peek or delete only reports its failure and waits for the
    // player to ask again.
    void Answered(Request kind, const WebResponse& r, CloudBackup& self) {
        const Json body = Json::parse(r.body, nullptr, false);
        switch (kind) {
            case Request::Backup: return BackupAnswered(r);
            case Request::Redeem: return RedeemAnswered(r, self);
            case Request::Code:
                if (r.ok() && body.is_object() && body.contains("code") && body["code"].is_string() &&
                    body.contains("expiresAt") && body["expiresAt"].is_string()) {
                    code = {Phase::Done, body["code"].get<std::string>(), body["expiresAt"].get<std::string>(), ""};
                } else {
                    code = {Phase::Failed, "", "", Reason(r)};
                    if (r.error == WebError::HttpStatus && r.status == 409) {
                        note = "Your progress moved to another device. This device keeps playing on its own.";
                        ForgetAccount("this install's progress moved to another device; it carries on as a new account");
                    }
                }
                return;
            case Request::Peek:
                // Only the summary is filled here and the store stays as it is. All four fields
                // need the right type, or the peek counts as failed; single skins that are not
                // integers are skipped. peek.code keeps the typed text, which Restore uses.
                if (r.ok() && body.is_object() && body.contains("level") && body["level"].is_number_integer() &&
                    body.contains("stars") && body["stars"].is_number_integer() && body.contains("bricks") &&
                    body["bricks"].is_number_integer() && body.contains("skins") && body["skins"].is_array()) {
                    peek.summary.level = body["level"].get<std::int32_t>();
                    peek.summary.stars = body["stars"].get<std::int64_t>();
                    peek.summary.bricks = body["bricks"].get<std::int32_t>();
                    peek.summary.skins.clear();
                    for (const auto& s : body["skins"])
                        if (s.is_number_integer()) peek.summary.skins.push_back(s.get<std::int32_t>());
                    peek.phase = Phase::Done;
                } else {
                    const std::string reason = ReasonCode(r);
                    peek.phase = Phase::Failed;
                    peek.message = reason == "wrong" ? "That code is not right. Check it and try again."
                                   : reason == "used" ? "That code was already used."
                                   : reason == "expired" ? "That code has expired. Make a new one on the other device."
                                   : reason == "burnt" ? "That code was tried wrongly too often. Make a new one."
                                                       : Reason(r);
                }
                return;
            case Request::Delete:
                // A 403, 404 or 409 counts as deleted too, because the account can no longer be
                // used from here. Other failures keep the account, so the player can try again.
                if (r.ok() || (r.error == WebError::HttpStatus && (r.status == 404 || r.status == 403 || r.status == 409))) {
                    account.clear();
                    secret.clear();
                    version = 0;
                    sentDigest.clear();
                    pendingBackup = nullptr;
                    Save();
                    // Without this switch the next Step could see a dirty store without an account
                    // and create a new backup right after the deletion.
                    PlayerPrefs::Instance().SetInt(kOffKey, 1);
                    on = false;
                    deleteState = {Phase::Done, "Your cloud backup is deleted. Backups are off."};
                    Log::Info(kTag, "the cloud backup was deleted; backups are off");
                } else {
                    deleteState = {Phase::Failed, Reason(r)};
                }
                return;
            case Request::None: return;
        }
    }
};

CloudBackup::CloudBackup() : impl_(std::make_unique<Impl>()) { impl_->hook.owner = this; }
// The write listener, the frame hook and a request's callback all point back into this object, so
// they are removed before its memory goes.
CloudBackup::~CloudBackup() { Stop(); }

CloudBackup& CloudBackup::Instance() {
    static CloudBackup instance;
    return instance;
}

void CloudBackup::Start(const std::filesystem::path& dataDir, const Settings& settings) {
    Start(dataDir, settings, WebClient::Instance(), true);
}

// With everyFrame false no frame hook is added, and the caller has to call Step itself.
void CloudBackup::Start(const std::filesystem::path& dataDir, const Settings& settings, WebClient& client, bool everyFrame) {
    // Makes a second Start possible. The fields are then reset by hand, because Load returns early
    // when there is no state file and would leave the previous run's account in place.
    Stop();
    Impl& s = *impl_;
    s.account.clear();
    s.secret.clear();
    s.version = 0;
    s.sentDigest.clear();
    s.changedAt = 0;
    s.dirty = false;
    s.pendingBackup = nullptr;
    s.pendingRestore = nullptr;
    s.code = {};
    s.peek = {};
    s.restoreState = s.deleteState = {};
    s.note.clear();
    s.wantCode = false;
    s.failures = 0;
    s.backoff = 0;
    s.nextAt = 0;
    s.lastSentAt = -1e9;
    s.on = PlayerPrefs::Instance().GetInt(kOffKey, 0) == 0;
    s.base = settings.GetString("cloudBackup.address");
    while (!s.base.empty() && s.base.back() == '/') s.base.pop_back();
    // Without an address or a data folder the service stays unstarted. Step then does nothing, and
    // the code and restore calls answer with a message.
    if (s.base.empty() || dataDir.empty()) return;
    if (s.base.rfind("https://", 0) != 0 || !WebClient::IsAllowedUrl(s.base + "/backup/put")) {
        Log::Error(kTag, "cloudBackup.address is not an https address; no backups are made");
        return;
    }
    const float interval = settings.GetFloat("cloudBackup.minIntervalSeconds", static_cast<float>(kDefaultMinInterval));
    // A value outside 0.5 to 86400 seconds is replaced by the default, not moved to the nearest
    // limit: 0.4 gives the default, not 0.5. NaN fails both comparisons and gives it too.
    s.minInterval = interval >= 0.5f && interval <= 86400.0f ? interval : kDefaultMinInterval;
    s.options = WebRequestOptions::FromSettings(settings);
    s.client = &client;
    s.stateFile = dataDir / kStateFileName;
    s.Load();
    // Changes made while the game was not backing up (another build, a crash
    // before the backup was taken) show as a store unlike what was sent.
    {
        const snapshot::Snapshot now = TakeSnapshot(PlayerPrefs::Instance(), s.changedAt);
        if (Digest(now) != s.sentDigest) {
            s.dirty = true;
            // A known time is kept, since nobody can tell when the unseen change was made. Only an
            // install without one takes the present.
            if (s.changedAt == 0) s.changedAt = UtcNow();
        }
    }
    PlayerPrefs::Instance().SetWriteListener([this](std::string_view key) {
        Impl& i = *impl_;
        // Skips our own writes and keys that have no snapshot rule. An empty key counts as a
        // change to the progress.
        if (i.applying || !(key.empty() || snapshot::RuleFor(key))) return;
        i.dirty = true;
        // The larger value wins, so setting the device clock back never moves the change time
        // backwards.
        i.changedAt = std::max(UtcNow(), i.changedAt);
    });
    s.started = true;
    s.everyFrame = everyFrame;
    if (everyFrame) Runtime::Get().AddSystem(&s.hook);
}

// Drops the request in flight but not its content: a backup or restore that was written down is in
// the state file and is picked up by the next Start. Does nothing when Start never completed.
void CloudBackup::Stop() {
    Impl& s = *impl_;
    if (!s.started) return;
    if (s.requestId && s.client) s.client->Cancel(s.requestId);
    s.requestId = 0;
    s.request = Impl::Request::None;
    if (s.everyFrame) Runtime::Get().RemoveSystem(&s.hook);
    PlayerPrefs::Instance().SetWriteListener(nullptr);
    s.started = false;
}

bool CloudBackup::started() const { return impl_->started; }
// Read from the store once per start and kept: a frame must not ask SQLite.
bool CloudBackup::enabled() const { return impl_->on; }
void CloudBackup::SetEnabled(bool on) {
    impl_->on = on;
    // On is stored as a missing key, which Start reads as 0, so a fresh install has backups on.
    if (on) PlayerPrefs::Instance().DeleteKey(kOffKey);
    else PlayerPrefs::Instance().SetInt(kOffKey, 1);
    Log::Info(kTag, on ? "backups turned on" : "backups turned off");
}
bool CloudBackup::hasAccount() const { return !impl_->account.empty(); }
std::int64_t CloudBackup::version() const { return impl_->version; }
bool CloudBackup::inFlight() const { return impl_->requestId != 0; }
bool CloudBackup::pending() const { return !impl_->pendingBackup.is_null(); }
const CloudBackup::CodeState& CloudBackup::code() const { return impl_->code; }
const CloudBackup::PeekState& CloudBackup::peek() const { return impl_->peek; }
const CloudBackup::ActionState& CloudBackup::restore() const { return impl_->restoreState; }
const CloudBackup::ActionState& CloudBackup::deletion() const { return impl_->deleteState; }
const std::string& CloudBackup::note() const { return impl_->note; }
int CloudBackup::restores() const { return impl_->restores; }

void CloudBackup::RequestCode() {
    Impl& s = *impl_;
    if (!s.started) {
        s.code = {Phase::Failed, "", "", "Transfers need the game server, and none is set up."};
        return;
    }
    if (!enabled()) {
        s.code = {Phase::Failed, "", "", "Turn backups on to transfer your progress."};
        return;
    }
    s.code = {Phase::Waiting, "", "", ""};
    // Step does the sending. If there is no account yet, it first makes a backup to get one, even
    // when nothing changed or the progress is not worth keeping, and asks for the code afterwards.
    s.wantCode = true;
    // Cuts short a running retry wait, because the player is waiting for the result.
    s.nextAt = std::min(s.nextAt, s.now);
}

void CloudBackup::PeekCode(std::string_view typed) {
    Impl& s = *impl_;
    s.peek = {Phase::Waiting, std::string(typed), {}, ""};
    if (!s.started) {
        s.peek = {Phase::Failed, std::string(typed), {}, "Restoring needs the game server, and none is set up."};
        return;
    }
    // The player's question goes before background work. A backup or restore cancelled here is
    // still in its pending field, so a later Step sends it again.
    if (s.request != Impl::Request::None) s.client->Cancel(s.requestId), s.request = Impl::Request::None, s.requestId = 0;
    s.Send(Impl::Request::Peek, "/backup/peek", {{"code", std::string(typed)}}, *this);
}

void CloudBackup::Restore() {
    Impl& s = *impl_;
    if (!s.started || s.peek.phase != Phase::Done) {
        s.restoreState = {Phase::Failed, "Check a code first."};
        return;
    }
    // Takes the code from the finished peek, so what is redeemed is the code whose summary was
    // fetched. The random key is made once and saved with it, and retries repeat it.
    s.pendingRestore = {{"key", RandomHex(16)}, {"code", s.peek.code}};
    s.Save();
    s.restoreState = {Phase::Waiting, "Restoring..."};
    s.nextAt = std::min(s.nextAt, s.now);
}

void CloudBackup::DeleteBackup() {
    Impl& s = *impl_;
    // Nothing is held under an account here, so turning backups off is all there is to do.
    if (!s.started || s.account.empty()) {
        SetEnabled(false);
        s.deleteState = {Phase::Done, "There is no cloud backup of this device. Backups are off."};
        return;
    }
    if (s.request != Impl::Request::None) s.client->Cancel(s.requestId), s.request = Impl::Request::None, s.requestId = 0;
    s.deleteState = {Phase::Waiting, "Deleting..."};
    s.Send(Impl::Request::Delete, "/backup/delete", {{"account", s.account}, {"secret", s.secret}}, *this);
}

void CloudBackup::Step(double nowSeconds) {
    Impl& s = *impl_;
    // Updated even while a request is in flight, because Fail and Succeeded reckon the next try
    // from it when the answer arrives.
    s.now = nowSeconds;
    if (!s.started || s.request != Impl::Request::None) return;

    // A restore the player confirmed goes first, until the service has answered it.
    if (!s.pendingRestore.is_null()) {
        if (nowSeconds < s.nextAt) return;
        s.restoreState = {Phase::Waiting, "Restoring..."};
        s.Send(Impl::Request::Redeem, "/backup/redeem",
               {{"code", s.pendingRestore.value("code", "")}, {"key", s.pendingRestore.value("key", "")}}, *this);
        return;
    }

    // While a backup is written down no new snapshot is taken. Changes made meanwhile leave dirty
    // set and go out after it.
    if (!s.pendingBackup.is_null()) {
        if (nowSeconds >= s.nextAt) s.SendPendingBackup(*this);
        return;
    }
    if (s.wantCode && !s.account.empty()) {
        s.wantCode = false;
        s.Send(Impl::Request::Code, "/backup/code", {{"account", s.account}, {"secret", s.secret}}, *this);
        return;
    }
    if (!enabled() || nowSeconds < s.nextAt) return;
    // A transfer code needs an account: the first backup goes now.
    const bool forCode = s.wantCode && s.account.empty();
    if (!s.dirty && !forCode) return;
    // With an interval of 60 and the last send at 100, the next backup has to wait until 160. A
    // wanted code and an install without an account skip this wait.
    if (!forCode && !s.account.empty() && nowSeconds - s.lastSentAt < s.minInterval) return;
    // The snapshot is taken only when a backup is due: at most once a minute.
    snapshot::Snapshot snap = TakeSnapshot(PlayerPrefs::Instance(), s.changedAt);
    // Cleared before the sending, so a write that comes in during the request sets it again and is
    // not lost.
    s.dirty = false;
    std::string text = snapshot::ToText(snap);
    if (DigestOfText(text) == s.sentDigest && !forCode) return;  // written again, but the same
    // An install with nothing but starting values gets no account until the player does something
    // or asks for a code.
    if (s.account.empty() && !WorthKeeping(snap) && !forCode) return;
    s.pendingBackup = {{"key", RandomHex(16)}, {"base", s.version}, {"snapshot", std::move(text)},
                       {"create", s.account.empty()}};
    // Nothing is sent that is not on disk first. On failure the request is dropped, dirty is set
    // again, and a fresh snapshot is taken after the retry wait.
    if (!s.Save()) {
        s.pendingBackup = nullptr;
        s.dirty = true;
        return s.Fail("the backup could not be written down");
    }
    s.SendPendingBackup(*this);
}

// Builds a snapshot from the stored entries that have a rule in the snapshot module. Entries that
// do not read or fit are left out one by one, so a single bad value does not stop the backup.
snapshot::Snapshot CloudBackup::TakeSnapshot(const PlayerPrefs& prefs, std::int64_t changedAt) {
    snapshot::Snapshot s;
    s.changedAt = changedAt;
    for (PrefEntry& e : prefs.AllEntries()) {
        const auto rule = snapshot::RuleFor(e.key);
        if (!rule) continue;
        // The entry's text is the value (a float in the shortest form that
        // reads back to the same float): no second read of the store.
        snapshot::Value value;
        if (e.type == PrefType::String) {
            value = std::move(e.value);
        } else if (e.type == PrefType::Int) {
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(e.value.data(), e.value.data() + e.value.size(), n);
            // The whole text must be a number that fits 32 bits: "12x" is skipped, and so is
            // 2147483648, one above the largest value. Parsing into 64 bits first is what lets the
            // range test see it.
            if (ec != std::errc() || end != e.value.data() + e.value.size() || n < INT32_MIN || n > INT32_MAX) continue;
            value = static_cast<std::int32_t>(n);
        } else {
            value = prefs.GetFloat(e.key, std::nanf(""));  // the checked float read
        }
        if (const auto problem = snapshot::CheckValue(e.key, value)) {
            // The reader would not take it either: the backup leaves it out.
            if (prefs.NoteOnce("backup\n" + e.key + "\n" + *problem))
                Log::Warning(kTag, "'" + e.key + "' " + *problem + "; left out of the backup");
            continue;
        }
        s.values.emplace(e.key, std::move(value));
    }
    // A selected skin not owned is dropped the way the profile loader drops it.
    const auto skin = s.values.find("ball_skin");
    if (skin != s.values.end()) {
        // Without a stored list the player owns skin 1 alone: a selected skin 4 is then dropped
        // and a selected skin 1 stays.
        const auto owned = s.values.find("have_ball_skin");
        const auto skins = owned != s.values.end() ? snapshot::ParseSkins(std::get<std::string>(owned->second))
                                                   : std::optional<std::vector<std::int32_t>>(std::vector<std::int32_t>{1});
        if (std::find(skins->begin(), skins->end(), std::get<std::int32_t>(skin->second)) == skins->end())
            s.values.erase(skin);
    }
    return s;
}

bool CloudBackup::ApplySnapshot(PlayerPrefs& prefs, const snapshot::Snapshot& snap) {
    // The deletions and writes below belong to one transaction, so the progress changes as a whole
    // with Commit.
    PrefsTransaction all(prefs);
    // The snapshot is the complete state: a progress key it lacks is deleted, or an old value
    // would survive a restore. Keys without a rule are left alone.
    for (const PrefEntry& e : prefs.AllEntries())
        if (snapshot::RuleFor(e.key) && !snap.values.count(e.key)) prefs.DeleteKey(e.key);
    for (const auto& [key, value] : snap.values) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) prefs.SetInt(key, *i);
        else if (const auto* f = std::get_if<float>(&value)) prefs.SetFloat(key, *f);
        else prefs.SetString(key, std::get<std::string>(value));
    }
    if (!all.Commit()) return false;
    // Runs only after a successful commit. The flag set next makes CheckAppUp::Update redraw the
    // home screen's brick counter, so it has to follow InitInfo.
    AppInitInfo::InitInfo();
    AppInitInfo::updateButton = true;
    return true;
}

// Tells whether an install holds anything beyond its starting values; one sign is enough. A
// "sign_days" of 1 counts and 0 does not.
bool CloudBackup::WorthKeeping(const snapshot::Snapshot& s) {
    for (const auto& [key, value] : s.values) {
        const std::int32_t* n = std::get_if<std::int32_t>(&value);
        if (snapshot::IsLevelKey(key) ? n && *n > 0 : false) return true;
        if (key == "b" && n && *n > 1) return true;
        if ((key == "brick_number" || key == "endless_best_score" || key == "endless_best_turn" || key == "sign_days") &&
            n && *n > 0)
            return true;
        // For these counts any difference from optionsNum is a sign of play, so having used some
        // counts as much as having gained some.
        if ((key == "rocket_num" || key == "temp_add_ball_num" || key == "destory_one" || key == "move_up_one" ||
             key == "destory_two") && n && *n != AppInitInfo::optionsNum)
            return true;
        if (key == "have_ball_skin" && std::get<std::string>(value) != "1") return true;
    }
    return false;
}

std::int64_t CloudBackup::UtcNow() {
    // The game clock reads local time; the local offset now turns it into UTC.
    const std::time_t wall = std::time(nullptr);
    std::tm local{};
    localtime_r(&wall, &local);
    // tm_gmtoff is the number of seconds local time is ahead of UTC. At UTC+2 it is 7200, so a
    // local 12:00 becomes 10:00 UTC; west of Greenwich it is negative and the result is later than
    // local time.
    return static_cast<std::int64_t>(Clock::Now().time_since_epoch().count()) - local.tm_gmtoff;
}

}  // namespace bv
