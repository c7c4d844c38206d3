/*
 * Loads the player's saved progress from the preference store into AppInitInfo's static fields,
 * and can put those fields back to their starting values. InitInfo reads the plain numbers through
 * range-checked reads, then the owned skins, and only then checks the selected skin, since that
 * check searches the owned list. Some damaged values are also written back to the store, so
 * loading can change it. ResetToProcessStart assigns the fields without reading saved progress, so
 * InitInfo has to run afterwards to bring it back.
 */
#include "profile/AppInitInfo.h"
#include "profile/PlayerOptions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/prefs/CheckedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "profile/ProgressLimits.h"

namespace bv {
namespace {

constexpr std::int32_t kMaxCount = limits::kMaxCount;
constexpr std::int32_t kSkins = limits::kSkins;
constexpr std::int32_t kSignInDays = limits::kSignInDays;

// The fallback is optionsNum as it stands at the time of the call, so changing it affects only
// stocks read later.
std::int32_t StockOrDefault(const std::string& key) {
    return ReadCheckedInt(PlayerPrefs::Instance(), key, AppInitInfo::optionsNum, 0, kMaxCount);
}

// The owned-skins text is skin numbers 1..15 joined by ","; what else a damaged
// store holds there (other pieces, repeats, a missing 1) is dropped, the text
// written back repaired, and one line says what was dropped.
void ReadOwnedSkins(PlayerPrefs& prefs) {
    // The text is read whole however long: one pass, and it is repaired once.
    const std::optional<PrefType> type = prefs.TypeOf(AppInitInfo::HAVE_BALL_SKIN);
    // A value of another type is treated as empty text, which ends up repaired to "1".
    const bool isText = type == PrefType::String;
    const std::string stored = isText ? prefs.GetString(AppInitInfo::HAVE_BALL_SKIN) : std::string();
    Log::Debug("PROFILE", "---------------------have_skin s = " + stored.substr(0, 200));
    // Indexed by skin number, so slot 0 stays unused.
    bool owned[kSkins + 1] = {};
    std::string_view text = stored;
    std::size_t dropped = 0;
    std::string firstDropped;
    std::size_t start = 0;
    // The test is <= so that empty text or a trailing comma still yields one last empty piece,
    // which counts as dropped. With "3,,3,20" the 3 is kept and three pieces are dropped (empty,
    // repeat, out of range); skin 1 then goes in front, giving "1,3".
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        std::int32_t n = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // Comparing p with the end rejects pieces such as "3x", which from_chars would otherwise
        // accept as 3. The range test must come before owned[n], or a damaged number would index
        // outside the array.
        if (ec == std::errc() && p == piece.data() + piece.size() && n >= 1 && n <= kSkins && !owned[n]) {
            owned[n] = true;
            AppInitInfo::have_skin.push_back(n);
        } else {
            if (dropped++ == 0) firstDropped = std::string(piece.substr(0, 40));
        }
        start = end + 1;
    }
    // The starting skin is always owned.
    if (!owned[1]) AppInitInfo::have_skin.insert(AppInitInfo::have_skin.begin(), 1);
    std::string repaired;
    for (std::int32_t s : AppInitInfo::have_skin) repaired += (repaired.empty() ? "" : ",") + std::to_string(s);
    // Intact text causes no write. The repaired text always holds at least skin 1, so an empty or
    // wrongly typed value never passes here.
    if (repaired == stored) return;
    if (!isText)
        Log::Warning("PROFILE", std::string("'have_ball_skin' holds ") + (type ? PrefTypeName(*type) : "a damaged value") +
                                    ", not the owned-skins text; stored as \"" + repaired + "\"");
    else if (dropped > 0)
        Log::Warning("PROFILE", "'have_ball_skin': dropped " + std::to_string(dropped) + " piece(s) that are not new skin "
                                "numbers 1.." + std::to_string(kSkins) + " (the first: \"" + firstDropped +
                                "\"); stored as \"" + repaired + "\"");
    else
        Log::Warning("PROFILE", "'have_ball_skin': the starting skin was missing; stored as \"" + repaired + "\"");
    prefs.SetString(AppInitInfo::HAVE_BALL_SKIN, repaired);
}

}  // namespace

void AppInitInfo::InitInfo() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    PlayerOptions::Load();
    bricks = ReadCheckedInt(prefs, BRICK_NUMBER, 0, 0, kMaxCount);
    rocketNum = StockOrDefault(ROCKET_NUM);
    tempAddBallNum = StockOrDefault(TEMP_ADDBALL_NUM);
    destoryOne = StockOrDefault(DESTORY_ONE);
    moveUpOne = StockOrDefault(MOVEUP_ONE);
    destoryTwo = StockOrDefault(DESTORY_TWO);
    skin = ReadCheckedInt(prefs, BALL_SKIN, 1, 1, kSkins);

    // ReadOwnedSkins appends to this list, so without the clear a second load would duplicate
    // skins.
    have_skin.clear();
    if (prefs.HasKey(HAVE_BALL_SKIN)) {
        ReadOwnedSkins(prefs);
    } else {
        have_skin.push_back(1);
        prefs.SetString(HAVE_BALL_SKIN, "1");
    }
    // A selected skin the player does not own (a damaged store) falls back to the first.
    if (std::find(have_skin.begin(), have_skin.end(), skin) == have_skin.end()) {
        Log::Warning("PROFILE", "ball_skin " + std::to_string(skin) + " is not an owned skin; using skin 1");
        // Only the field changes here; the stored selection stays as it was.
        skin = 1;
    }

    // The upper bound is left wide open so that a count past the last day reaches the check below
    // instead of being handled as out of range.
    SignDays = ReadCheckedInt(prefs, SIGN_DAYS, 0, 0, std::numeric_limits<std::int32_t>::max());
    if (SignDays > kSignInDays) {
        // Past the last day means every day was claimed: reading it as 0 would hand out the ten days again.
        Log::Warning("PROFILE", "'sign_days' holds " + std::to_string(SignDays) + ", past day " +
                                    std::to_string(kSignInDays) + "; every day counts as claimed");
        SignDays = kSignInDays;
        prefs.SetInt(SIGN_DAYS, SignDays);
    }

    if (prefs.HasKey("FirstAdClickTime")) {
        // One whole day since the stored moment still keeps the count; from two on it restarts at
        // 0. The stored moment itself is not moved here.
        if (Clock::WholeDaysSince(ReadStoredMoment(prefs, "FirstAdClickTime")) > 1) {
            AdClicks = 0;
            prefs.SetInt(AD_CLICKS, 0);
        } else {
            AdClicks = ReadCheckedInt(prefs, AD_CLICKS, 0, 0, kMaxCount);
        }
    } else {
        // With no first click recorded, any stored count is ignored.
        AdClicks = 0;
    }
}

void AppInitInfo::ResetToProcessStart() {
    PlayerOptions::ResetToProcessStart();
    isFirstOpenApp = false;
    bricks = rocketNum = tempAddBallNum = destoryOne = moveUpOne = destoryTwo = 0;
    // InitInfo passes this as the fallback for the five item stocks, so it must be back at 2
    // before the next load.
    optionsNum = 2;
    skin = 1;
    // Left empty, without even skin 1, until InitInfo fills it.
    have_skin.clear();
    updateButton = false;
    SignDays = 0;
    SignWatchVideo = false;
    AdClicks = 0;
    ToadyAdClicksNum = 10;
}

}  // namespace bv
