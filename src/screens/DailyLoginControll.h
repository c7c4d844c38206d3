#pragma once
// The daily sign-in panel: a strip of ten reward days claimed one at a time,
// each more than one whole day (48 hours or more) after the last claim, and
// never restarted: after day 10 nothing more can be claimed. A rewarded video
// adds 100 bricks, again only after two whole days.
//
// What is claimable is decided once, when the panel first starts on a home
// screen. The video's payout arrives through the advert facade's hand-off one
// frame after the video paid out, and only while this panel exists.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class Image;

class DailyLoginControll : public Behaviour {
public:
    static constexpr int kDays = 10;

    Button* close = nullptr;
    // day1BG … day10BG and day1Select … day10Select, by day − 1.
    std::array<Image*, kDays> dayBG{};
    std::array<Image*, kDays> daySelect{};
    Button* get = nullptr;
    Button* watchVideo = nullptr;
    // The day that can be claimed now, 1 to 10; 0 = nothing to claim.
    int32_t whichDayLiang = 0;
    static inline DailyLoginControll* instance = nullptr;
    // Reward pop-ups, each with a child "number" text; a press hides them.
    Button* awardBricks = nullptr;
    Button* awardRocket = nullptr;
    Button* awardRemoveTwo = nullptr;
    Button* awardRemoveOne = nullptr;
    Button* awardAddBall = nullptr;
    Button* awardAll = nullptr;
    bool isClickVideoButon = false;

    void GetAward();
    void WatchVideo();
    // Pays the video bonus: 100 bricks and the moment stored.
    void GetBricks_100();
    void SetSignState();
    void SetWhichDayLiang();
    void RecoverBg();
    void SetWatchVideoButton();
    void SetState();

    // The backgrounds of a day's tile while claimable and after claiming.
    static std::string_view ClaimableBackground(int day);
    static std::string_view ClaimedBackground(int day);
    bool started() const { return started_; }

    std::string_view TypeName() const override { return "DailyLoginControll"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Button* PopupFor(int day) const;
    void ShowPopup(Button* popup, std::string_view number);
    // Greys the claim button (and says why) while no day can be claimed.
    void ShowGetButton();
    void GrantReward(int day);
    void SetDayBackground(int day, std::string_view sprite);
    bool started_ = false;
};

}  // namespace bv
