/*
 * Runs a ten-day reward strip and a rewarded-video bonus, keeping the progress in PlayerPrefs and
 * AppInitInfo. Start() turns the stored claim time and SignDays into whichDayLiang, the one day
 * open to claim or 0, and the claim button, tile art and GetAward() all follow that field. A claim
 * stores the time and the new count, adds the reward, shows a pop-up and then closes the day. The
 * video path is separate: WatchVideo() asks for the advert, and the payout comes back through a
 * static GoogleAdsManager callback into GetBricks_100().
 */
#include "screens/DailyLoginControll.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/prefs/CheckedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "screens/ControlSound.h"
#include "services/GoogleAdsManager.h"
#include "services/OM_AdManager.h"

namespace bv {
namespace {

constexpr std::string_view kLastSignTime = "LastSignTime";
constexpr std::string_view kLastSignWatchVideoTime = "LastSignWatchVideoTime";
constexpr int32_t kVideoBricks = 100;
// Whole days that must have passed since the last video bonus.
constexpr std::int64_t kVideoWaitDays = 2;

// Adds to a stored count without wrapping past the largest value.
void AddAndStore(int32_t& field, int32_t amount, const std::string& key) {
    // The sum is made in 64 bits because signed 32-bit overflow is undefined. For example,
    // 2147483600 + 100 gives 2147483700, which is then cut to 2147483647. Only the upper end is
    // limited, which is enough for the positive amounts passed here.
    const int64_t sum = static_cast<int64_t>(field) + amount;
    field = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    PlayerPrefs::Instance().SetInt(key, field);
}

bool IsLargeTile(int day) { return day == 7 || day == 10; }

}  // namespace

std::string_view DailyLoginControll::ClaimableBackground(int day) {
    return IsLargeTile(day) ? "Skin/sign_doday_bg02" : "Skin/sign_doday_bg01";
}

std::string_view DailyLoginControll::ClaimedBackground(int day) {
    return IsLargeTile(day) ? "Skin/sign_more_bg_default" : "Skin/sign_day_bg_default";
}

void DailyLoginControll::Awake() {
    instance = this;
    // The callback captures nothing and looks up `instance` when it runs, so a payout that arrives
    // after the panel is gone does not touch a dead object.
    GoogleAdsManager::signInVideoPayout = [] {
        if (DailyLoginControll::instance) DailyLoginControll::instance->GetBricks_100();
    };
}

void DailyLoginControll::OnDestroy() {
    // If a newer panel has already taken over `instance`, the old one must leave both the pointer
    // and the payout callback alone.
    if (instance != this) return;
    instance = nullptr;
    GoogleAdsManager::signInVideoPayout = nullptr;
}

void DailyLoginControll::Start() {
    DailyLoginControll* self = this;
    if (close)
        close->onClick.Subscribe(
            [self] {
                ControlSound::Play(&ControlSound::PlaySoundButton);
                self->gameObject().SetActive(false);
            },
            this);
    if (get) get->onClick.Subscribe([self] { self->GetAward(); }, this);
    if (watchVideo) watchVideo->onClick.Subscribe([self] { self->WatchVideo(); }, this);
    // Each pop-up hides when pressed.
    for (Button* popup : {awardBricks, awardRocket, awardRemoveTwo, awardRemoveOne, awardAddBall, awardAll})
        if (popup) popup->onClick.Subscribe([popup] { popup->gameObject().SetActive(false); }, this);

    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (prefs.HasKey(kLastSignTime)) {
        // Unreadable text counts as long ago (Clock logs it): the player is never locked out.
        const std::int64_t days = Clock::WholeDaysSince(ReadStoredMoment(prefs, kLastSignTime));
        // At least two whole days are needed: 47 hours counts as 1 and stays closed, 48 hours
        // counts as 2 and opens the next day.
        if (days > 1) {
            Log::Debug("SIGNIN", "------------------timeSpan.Days > 1");
            // SetSignState() must come first, because it resets whichDayLiang to 0 and would wipe
            // out the day that SetWhichDayLiang() opens.
            SetSignState();
            SetWhichDayLiang();
        } else {
            Log::Debug("SIGNIN", "------------------timeSpan.Days < 1");
            Log::Debug("SIGNIN", "------------------AppInitInfo.SignDays = " + std::to_string(AppInitInfo::SignDays));
            SetSignState();
        }
    } else {
        AppInitInfo::SignDays = 0;
    }
    // Day 1 is opened here since both helpers return early when the count is 0. This covers a
    // missing claim time as well as a stored time with no counted days.
    if (AppInitInfo::SignDays == 0) {
        whichDayLiang = 1;
        SetDayBackground(1, ClaimableBackground(1));
    }
    SetWatchVideoButton();
    ShowGetButton();
    started_ = true;
}

// Marks the claimed days and closes the current one. With SignDays = 3, the marks at indexes 0 to
// 2 are switched on; a count above kDays is cut so the array is not overrun. A count of 0 or less
// changes nothing, not even whichDayLiang.
void DailyLoginControll::SetSignState() {
    const int n = AppInitInfo::SignDays;
    if (n <= 0) return;
    whichDayLiang = 0;
    for (int day = 1; day <= std::min(n, kDays); ++day)
        if (Image* mark = daySelect[static_cast<size_t>(day - 1)]) mark->gameObject().SetActive(true);
}

void DailyLoginControll::SetWhichDayLiang() {
    const int n = AppInitInfo::SignDays;
    // After day 10 there is no next day, so whichDayLiang stays 0. With SignDays = 6, day 7 opens
    // and gets the large tile's art.
    if (n < 1 || n > kDays - 1) return;
    whichDayLiang = n + 1;
    SetDayBackground(whichDayLiang, ClaimableBackground(whichDayLiang));
}

void DailyLoginControll::RecoverBg() {
    if (whichDayLiang >= 1 && whichDayLiang <= kDays) SetDayBackground(whichDayLiang, ClaimedBackground(whichDayLiang));
}

// Several days share a pop-up, so GetAward() passes the amount to write into it; days 2, 5 and 7
// differ only by that text.
Button* DailyLoginControll::PopupFor(int day) const {
    switch (day) {
        case 1:
        case 9: return awardRocket;
        case 2:
        case 5:
        case 7: return awardBricks;
        case 3:
        case 8: return awardRemoveTwo;
        case 4: return awardAddBall;
        case 6: return awardRemoveOne;
        case 10: return awardAll;
        default: return nullptr;
    }
}

void DailyLoginControll::GrantReward(int day) {
    using P = AppInitInfo;
    switch (day) {
        case 1: AddAndStore(P::rocketNum, 2, P::ROCKET_NUM); break;
        case 2: AddAndStore(P::bricks, 100, P::BRICK_NUMBER); break;
        case 3: AddAndStore(P::destoryTwo, 2, P::DESTORY_TWO); break;
        case 4: AddAndStore(P::tempAddBallNum, 2, P::TEMP_ADDBALL_NUM); break;
        case 5: AddAndStore(P::bricks, 200, P::BRICK_NUMBER); break;
        case 6: AddAndStore(P::destoryOne, 2, P::DESTORY_ONE); break;
        case 7: AddAndStore(P::bricks, 300, P::BRICK_NUMBER); break;
        case 8: AddAndStore(P::destoryTwo, 3, P::DESTORY_TWO); break;
        case 9: AddAndStore(P::rocketNum, 3, P::ROCKET_NUM); break;
        case 10:
            AddAndStore(P::rocketNum, 1, P::ROCKET_NUM);
            AddAndStore(P::destoryTwo, 1, P::DESTORY_TWO);
            AddAndStore(P::tempAddBallNum, 1, P::TEMP_ADDBALL_NUM);
            AddAndStore(P::bricks, 300, P::BRICK_NUMBER);
            AddAndStore(P::destoryOne, 1, P::DESTORY_ONE);
            break;
        default: return;
    }
    if (day == 2 || day == 5 || day == 7 || day == 10) P::updateButton = true;  // brick counters redraw
}

void DailyLoginControll::GetAward() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Copied before anything changes. A value of 0 skips the whole claim, so a second press grants
    // nothing.
    const int day = whichDayLiang;
    if (day >= 1 && day <= kDays) {
        static constexpr std::string_view kNumbers[kDays] = {"x2", "x100", "x2", "x2", "x200",
                                                             "x2", "x300", "x3", "x3", ""};
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetString(kLastSignTime, Clock::NowText());
        AppInitInfo::SignDays = day;
        prefs.SetInt(AppInitInfo::SIGN_DAYS, AppInitInfo::SignDays);
        GrantReward(day);
        // Day 10's pop-up keeps the amount written in the scene.
        ShowPopup(PopupFor(day), kNumbers[day - 1]);
        Log::Info("SIGNIN", "day " + std::to_string(day) + " claimed");
    }
    // RecoverBg() still needs whichDayLiang to find the tile just claimed, so it must run before
    // SetSignState() clears it. ShowGetButton() comes last to read the cleared value.
    RecoverBg();
    SetSignState();
    ShowGetButton();
}

void DailyLoginControll::ShowGetButton() {
    // A press with nothing to claim would do nothing: the button says so instead.
    if (!get) return;
    get->interactable = whichDayLiang != 0;
    // With nothing to claim, SignDays = 4 gives "Claimed" and SignDays = 10 gives "All claimed".
    if (Transform* t = get->transform().Find("SignInGetCaption"))
        if (auto* caption = t->gameObject().GetComponent<Text>())
            caption->text = whichDayLiang != 0 ? "Claim" : AppInitInfo::SignDays >= kDays ? "All claimed" : "Claimed";
}

void DailyLoginControll::ShowPopup(Button* popup, std::string_view number) {
    if (!popup) return;
    popup->gameObject().SetActive(true);
    if (number.empty()) return;
    if (Transform* t = popup->transform().Find("number"))
        if (auto* text = t->gameObject().GetComponent<Text>()) text->text = number;
}

void DailyLoginControll::WatchVideo() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Set before SetWatchVideoButton() below, which then greys the button whether or not a payout
    // time has been stored.
    isClickVideoButon = true;
    AppInitInfo::SignWatchVideo = true;
    OM_AdManager::ShowRewardedVideo();
    SetWatchVideoButton();
}

void DailyLoginControll::GetBricks_100() {
    PlayerPrefs::Instance().SetString(kLastSignWatchVideoTime, Clock::NowText());
    // The text is written again each time because the daily brick rewards use the same pop-up and
    // may have left "x200" or "x300" in it.
    ShowPopup(awardBricks, "x100");
    AddAndStore(AppInitInfo::bricks, kVideoBricks, AppInitInfo::BRICK_NUMBER);
    AppInitInfo::updateButton = true;
    Log::Info("SIGNIN", "video bonus paid: +" + std::to_string(kVideoBricks) + " bricks");
}

void DailyLoginControll::SetWatchVideoButton() {
    if (!watchVideo) return;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    // Without a stored payout the key test ends the expression and there is no wait. Otherwise 0
    // or 1 whole days still wait, and 2 end it.
    const bool waiting = prefs.HasKey(kLastSignWatchVideoTime) &&
                         Clock::WholeDaysSince(ReadStoredMoment(prefs, kLastSignWatchVideoTime)) < kVideoWaitDays;
    if (isClickVideoButon || waiting) {
        watchVideo->interactable = false;  // drawn with the button's grey tint
        return;
    }
    SetState();
}

void DailyLoginControll::SetState() {
    // This only switches the button off; when a video is loaded, interactable keeps its earlier
    // value.
    if (watchVideo && !OM_AdManager::IsRewardedVideoLoaded()) watchVideo->interactable = false;
}

void DailyLoginControll::SetDayBackground(int day, std::string_view sprite) {
    if (day < 1 || day > kDays) return;
    if (Image* bg = dayBG[static_cast<size_t>(day - 1)]) {
        // A sprite that cannot be loaded leaves the tile's present picture in place.
        if (const Sprite* s = Resources::LoadSprite(sprite)) bg->sprite = s;
    }
}

}  // namespace bv
