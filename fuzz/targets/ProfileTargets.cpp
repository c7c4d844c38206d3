// Stored texts of the profile: the owned-skins list and stored moments, each
// through the profile load that reads it.
#include <algorithm>
#include <chrono>
#include <string>

#include "FuzzTargets.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "profile/AppInitInfo.h"

namespace bv::fuzz {
namespace {

// Loads the profile from a store holding only `key` = `text` (and `extra`).
void LoadProfileWith(const std::string& key, std::string_view text) {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.DeleteAll();
    prefs.SetString(key, text);
    prefs.SetInt(AppInitInfo::AD_CLICKS, 7);
    AppInitInfo::ResetToProcessStart();
    AppInitInfo::InitInfo();
}

std::string Finish(std::string broken) {
    PlayerPrefs::Instance().DeleteAll();
    AppInitInfo::ResetToProcessStart();
    Clock::UseRealTime();
    return broken;
}

}  // namespace

std::string StoredMoment(std::string_view input) {
    using namespace std::chrono;
    const Clock::LocalTime now = local_days{year{2026} / 12 / 23} + hours{10};
    Clock::SetFixed(now);
    const std::optional<Clock::LocalTime> moment = Clock::Parse(input);
    // The layout is exact, so whatever reads back must write back the same.
    if (moment && Clock::Format(*moment) != input) return Finish("read back, the moment writes as " + Clock::Format(*moment));
    const std::int64_t days = Clock::WholeDaysSince(input);
    const std::int64_t expected = moment ? Clock::WholeDaysBetween(*moment, now) : Clock::kUnreadableElapsedDays;
    if (days != expected) return Finish("whole days " + std::to_string(days) + ", not " + std::to_string(expected));

    // The advert-tap period: a reset after two whole days, else the count stays.
    LoadProfileWith("FirstAdClickTime", input);
    const int clicks = expected > 1 ? 0 : 7;
    if (AppInitInfo::AdClicks != clicks)
        return Finish("advert taps " + std::to_string(AppInitInfo::AdClicks) + " after " + std::to_string(expected) +
                      " whole days, not " + std::to_string(clicks));
    return Finish("");
}

std::string OwnedSkins(std::string_view input) {
    LoadProfileWith(AppInitInfo::HAVE_BALL_SKIN, input);
    const std::vector<std::int32_t>& owned = AppInitInfo::have_skin;
    if (std::find(owned.begin(), owned.end(), 1) == owned.end()) return Finish("the starting skin is not owned");
    for (std::int32_t s : owned)
        if (s < 1 || s > 15) return Finish("owns skin " + std::to_string(s) + ", not a skin number");
    return Finish("");
}

}  // namespace bv::fuzz
