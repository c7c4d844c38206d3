#include "profile/AppInitInfo.h"

#include <charconv>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

int32_t StockOrDefault(const std::string& key) {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    return prefs.HasKey(key) ? prefs.GetInt(key) : AppInitInfo::optionsNum;
}

// The owned-skins text is numbers joined by ","; a piece that is not a skin
// number 1..15 is dropped with a log line rather than trusted.
void ParseOwnedSkins(std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        int32_t n = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        if (ec == std::errc() && p == piece.data() + piece.size() && n >= 1 && n <= 15)
            AppInitInfo::have_skin.push_back(n);
        else
            Log::Warning("PROFILE", "have_ball_skin: skipped \"" + std::string(piece) + "\"");
        start = end + 1;
    }
    // The starting skin is always owned.
    bool hasFirst = false;
    for (int32_t s : AppInitInfo::have_skin) hasFirst |= s == 1;
    if (!hasFirst) AppInitInfo::have_skin.insert(AppInitInfo::have_skin.begin(), 1);
}

}  // namespace

void AppInitInfo::InitInfo() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    bricks = prefs.HasKey(BRICK_NUMBER) ? prefs.GetInt(BRICK_NUMBER) : 0;
    rocketNum = StockOrDefault(ROCKET_NUM);
    tempAddBallNum = StockOrDefault(TEMP_ADDBALL_NUM);
    destoryOne = StockOrDefault(DESTORY_ONE);
    moveUpOne = StockOrDefault(MOVEUP_ONE);
    destoryTwo = StockOrDefault(DESTORY_TWO);
    skin = prefs.HasKey(BALL_SKIN) ? prefs.GetInt(BALL_SKIN) : 1;

    have_skin.clear();
    if (prefs.HasKey(HAVE_BALL_SKIN)) {
        std::string stored = prefs.GetString(HAVE_BALL_SKIN);
        Log::Debug("PROFILE", "---------------------have_skin s = " + stored);
        ParseOwnedSkins(stored);
    } else {
        have_skin.push_back(1);
        prefs.SetString(HAVE_BALL_SKIN, "1");
    }

    SignDays = prefs.HasKey(SIGN_DAYS) ? prefs.GetInt(SIGN_DAYS) : 0;

    if (prefs.HasKey("FirstAdClickTime")) {
        if (Clock::WholeDaysSince(prefs.GetString("FirstAdClickTime")) > 1) {
            AdClicks = 0;
            prefs.SetInt(AD_CLICKS, 0);
        } else {
            AdClicks = prefs.HasKey(AD_CLICKS) ? prefs.GetInt(AD_CLICKS) : 0;
        }
    } else {
        AdClicks = 0;
    }
}

void AppInitInfo::ResetToProcessStart() {
    isFirstOpenApp = false;
    bricks = rocketNum = tempAddBallNum = destoryOne = moveUpOne = destoryTwo = 0;
    optionsNum = 2;
    skin = 1;
    have_skin.clear();
    updateButton = false;
    SignDays = 0;
    SignWatchVideo = false;
    AdClicks = 0;
    ToadyAdClicksNum = 10;
}

}  // namespace bv
