#pragma once
// The player's progress, backed up to the game's own service and moved to a
// new device with a transfer code; no account for the player to make.
//
// What goes: a snapshot of what the player owns and has reached
// (profile/ProgressSnapshot.h: levels and stars, bricks, skins, skill stocks,
// sign-in, endless bests, the saved game in progress); device-bound state
// (device id, advert caps and timers, notification ids) stays here.
//
// When: after a change to any of it, at most once every
// "cloudBackup.minIntervalSeconds" (60), to the service at
// "cloudBackup.address" (https://host:port; empty: no backups). A fresh
// install's defaults are not worth an account and are not sent. The first
// backup makes the save account; the service's 256-bit secret is kept in
// cloud_backup.json in the data folder (mode 0600) and sent with every later
// request. The player can turn backups off (the stored "cloud_backup_off").
//
// Never lost, never doubled: a backup is written down (with a fresh
// idempotency key) before it is sent, and sent again with the same key until
// the service answers, also after a crash; the service stores it once. A
// restore is written down the same way. Failures back off (2 s doubling to
// 2 min); offline the game plays on. An answer that the account's progress
// moved to another install (a transfer code was used) makes this install a new
// account with what it has. When the service merged the backup with a newer
// one from elsewhere, the merge comes back and is applied here, merged again
// with whatever changed meanwhile.
//
// Never stalls a frame: the store tells the uploader of every write
// (PlayerPrefs' write listener), so nothing is read until a backup is due; the
// requests go through the shared WebClient (answers
// polled at the end of frames, a fixed number of frames later in headless
// runs), and the step clock is the game's unscaled clock, so a seeded headless
// run replays the same.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ProgressSnapshot.h"

namespace bv {

class PlayerPrefs;
class Settings;
class WebClient;

class CloudBackup {
public:
    static constexpr std::string_view kStateFileName = "cloud_backup.json";
    static constexpr std::string_view kOffKey = "cloud_backup_off";
    static constexpr double kDefaultMinInterval = 60.0;
    static constexpr double kFirstRetrySeconds = 2.0;
    static constexpr double kMaxRetrySeconds = 120.0;
    // What the settings panel says about it, in one line.
    static constexpr std::string_view kExplainLine =
        "A backup holds your levels, stars, bricks, skins and skills. It goes only to the game's own server.";

    CloudBackup();
    ~CloudBackup();
    CloudBackup(const CloudBackup&) = delete;
    CloudBackup& operator=(const CloudBackup&) = delete;

    static CloudBackup& Instance();

    // Starts backing up dataDir's store to "cloudBackup.address" through
    // `client`. Nothing is sent when the address is empty or not https
    // (logged). With `everyFrame` the runtime's end of frame steps it.
    void Start(const std::filesystem::path& dataDir, const Settings& settings, WebClient& client, bool everyFrame = true);
    void Start(const std::filesystem::path& dataDir, const Settings& settings);
    void Stop();
    bool started() const;
    // One step at `nowSeconds` (a monotonic clock of the caller's choice).
    void Step(double nowSeconds);

    // The stored setting: backups on (the default) or off.
    bool enabled() const;
    void SetEnabled(bool on);
    bool hasAccount() const;
    std::int64_t version() const;
    bool inFlight() const;
    bool pending() const;  // a backup written down and not yet answered

    // What a transfer, a look at a code, a restore or a delete has come to.
    enum class Phase { Idle, Waiting, Done, Failed };
    struct CodeState {
        Phase phase = Phase::Idle;
        std::string code;       // "ABCD-EFGH-JKMN"
        std::string expiresAt;  // "YYYY-MM-DD HH:MM:SS UTC"
        std::string message;    // for the panel when it failed
    };
    struct PeekState {
        Phase phase = Phase::Idle;
        std::string code;
        snapshot::Summary summary;
        std::string message;
    };
    struct ActionState {
        Phase phase = Phase::Idle;
        std::string message;
    };
    // A transfer code for this install's backup (a backup is made first when
    // there is none yet). Needs backups on.
    void RequestCode();
    // What the backup behind `typed` holds; the code stays unused.
    void PeekCode(std::string_view typed);
    // Makes the backup behind the code (the one last peeked) this install's:
    // merged with what is here, the backup's spendables taking the place of
    // this install's.
    void Restore();
    // Removes the account and its codes from the service; backups turn off.
    void DeleteBackup();
    const CodeState& code() const;
    const PeekState& peek() const;
    const ActionState& restore() const;
    const ActionState& deletion() const;
    // The last thing worth telling the player ("moved", an outage), or empty.
    const std::string& note() const;
    // The restore's answer was applied (a counter: screens redraw when it moves).
    int restores() const;

    // The snapshot of the store now (changedAt: `changedAt`), and the reverse:
    // the store made to hold exactly `snapshot`'s keys (one transaction), then
    // the profile reloaded. Values the local store would refuse are left out
    // of a snapshot (logged).
    static snapshot::Snapshot TakeSnapshot(const PlayerPrefs& prefs, std::int64_t changedAt);
    static bool ApplySnapshot(PlayerPrefs& prefs, const snapshot::Snapshot& snapshot);
    // True for a fresh install's defaults: nothing the player would miss.
    static bool WorthKeeping(const snapshot::Snapshot& snapshot);
    // The game clock's reading as UTC seconds (so --now moves it too).
    static std::int64_t UtcNow();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
