// The daily sign-in panel on the real home screen, on the game's settable
// clock: which day is claimable after how long, what each day gives, the
// ten-day end, and the video bonus through the advert facade's hand-off.
#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/engine/Resources.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "screens/DailyLoginControll.h"
#include "services/AdsFixture.h"
#include "services/GoogleAdsManager.h"
#include "services/OM_AdManager.h"

namespace bv::test {
namespace {

using std::chrono::hours;

// Drives the sign-in panel end to end: a test writes the stored progress, OpenSignIn relaunches
// the profile and the home screen from it, and presses then change the profile, the store and the
// panel, which the helpers read back. Progress lives in PlayerPrefs under sign_days and
// LastSignTime, with LastSignWatchVideoTime for the video, so it has to be written before
// OpenSignIn. A whichDayLiang of 0 means nothing can be claimed. Both waits need 48 hours on the
// game's clock. The video bonus travels through two flags, AppInitInfo::SignWatchVideo and
// GoogleAdsManager::runMain, and is paid a frame after the second goes up.
class SignInTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        UseShippedLevels();
        PlayerPrefs::Instance().SetInt("b", 1);  // not a first launch
        Install();
    }

    // Builds the home screen (again) and opens the sign-in panel.
    DailyLoginControll* OpenSignIn() {
        // Dropping the in-memory profile before loading it again makes this count as a relaunch.
        // Without it, rockets and bricks won in an earlier pass of a loop would leak into the next
        // one.
        AppInitInfo::ResetToProcessStart();
        AppInitInfo::InitInfo();
        SceneManager::LoadScene(scenes::kHome);
        Step(2);
        Press("HomeSignIn");
        return DailyLoginControll::instance;
    }
    // The extra frame lets the effects of the click settle before the caller checks them.
    void Press(const std::string& name) {
        Click(name);
        Step();
    }
    // An object that is itself active under a hidden parent counts as not shown, and so does one
    // that does not exist.
    static bool Shown(const std::string& name) {
        GameObject* go = GameObject::FindIncludingInactive(name);
        return go && go->activeInHierarchy();
    }
    // Claimed days in rising order, read from the tiles' marks: three claims give {1, 2, 3}, none
    // gives an empty list.
    static std::vector<int> Marked() {
        std::vector<int> out;
        for (int day = 1; day <= 10; ++day)
            if (Shown("day" + std::to_string(day) + "Select")) out.push_back(day);
        return out;
    }
    static const Sprite* TileOf(int day) {
        GameObject* go = GameObject::FindIncludingInactive("day" + std::to_string(day) + "BG");
        return go ? go->GetComponent<Image>()->sprite : nullptr;
    }
    // Tiles are compared with this by pointer, not by picture, so the checks rely on one path
    // giving the same Sprite each time.
    static const bv::Sprite* SpriteAt(std::string_view path) { return Resources::LoadSprite(path); }
    // Also reads a pop-up that is still hidden, which lets a test note the scene's own text before
    // a claim.
    static std::string NumberOf(const std::string& popup) {
        GameObject* go = GameObject::FindIncludingInactive(popup);
        Transform* t = go ? go->transform().Find("number") : nullptr;
        return t ? t->gameObject().GetComponent<Text>()->text : "<none>";
    }
    // Pretends the latest of `days` claims was made `ago` before now. Only the store changes; the
    // panel sees it at the next OpenSignIn.
    static void StoreClaims(int days, std::chrono::hours ago) {
        PlayerPrefs::Instance().SetInt("sign_days", days);
        PlayerPrefs::Instance().SetString("LastSignTime", Clock::Format(Clock::Now() - ago));
    }
    static std::string TextOf(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Needs the panel to be open. Looked up afresh on each call because OpenSignIn loads the home
    // scene again, and a kept pointer would belong to the old one.
    static Button* VideoButton() { return GameObject::Find("SignInVideo")->GetComponent<Button>(); }
};

TEST_F(SignInTest, AFreshInstallClaimsDayOneOnce) {
    DailyLoginControll* p = OpenSignIn();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->whichDayLiang, 1);
    EXPECT_EQ(TileOf(1), SpriteAt("Skin/sign_doday_bg01"));
    EXPECT_TRUE(Marked().empty());
    const int rockets = AppInitInfo::rocketNum;
    // The starting stock that the later figures build on: 2 rockets plus the 2 of day 1 make 4.
    ASSERT_EQ(rockets, 2);

    auto* get = GameObject::Find("SignInGet")->GetComponent<Button>();
    auto caption = [] { return GameObject::Find("SignInGetCaption")->GetComponent<Text>()->text; };
    EXPECT_TRUE(get->interactable);
    EXPECT_EQ(caption(), "Claim");
    Press("SignInGet");
    EXPECT_TRUE(Shown("awardRocket"));
    EXPECT_EQ(NumberOf("awardRocket"), "x2");
    // Nothing more to claim today: the button greys and says so.
    EXPECT_FALSE(get->interactable);
    EXPECT_EQ(caption(), "Claimed");
    EXPECT_EQ(AppInitInfo::rocketNum, 4);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("rocket_num"), 4);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), 1);
    // The claim is stamped with the present moment, and the wait for the next day counts from it.
    EXPECT_EQ(PlayerPrefs::Instance().GetString("LastSignTime"), Clock::NowText());
    EXPECT_EQ(Marked(), std::vector<int>{1});
    EXPECT_EQ(TileOf(1), SpriteAt("Skin/sign_day_bg_default"));
    // Back to 0 at once, without reopening the panel, which is why the second press below has
    // nothing to give.
    EXPECT_EQ(p->whichDayLiang, 0);

    Press("awardRocket");
    EXPECT_FALSE(Shown("awardRocket")) << "the pop-up hides when pressed";
    Press("SignInGet");  // a second press claims nothing
    EXPECT_EQ(AppInitInfo::rocketNum, 4);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), 1);
    EXPECT_FALSE(Shown("awardRocket"));
}

TEST_F(SignInTest, ANewDayNeedsMoreThanOneWholeDay) {
    struct Case {
        int hoursLater;
        int claimable;
    };
    // The wait is counted in whole days and must exceed one: 47 h is 1 whole day, 48 h is 2. After
    // 200 h, 8 whole days, the offer is still day 2, so time away neither skips a reward nor
    // starts the row again.
    const Case cases[] = {{1, 0}, {47, 0}, {48, 2}, {200, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hoursLater) + " h after day 1");
        // DeleteAll wipes "b" as well, so it is put back at once to keep the launch from being a
        // first one.
        PlayerPrefs::Instance().DeleteAll();
        PlayerPrefs::Instance().SetInt("b", 1);
        OpenSignIn();
        Press("SignInGet");
        Clock::Advance(hours{c.hoursLater});
        // Opened again after the clock has moved, so that the day is worked out from the stored
        // claim and the new time.
        DailyLoginControll* p = OpenSignIn();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->whichDayLiang, c.claimable);
        EXPECT_EQ(Marked(), std::vector<int>{1});
        if (c.claimable) {
            EXPECT_EQ(TileOf(2), SpriteAt("Skin/sign_doday_bg01"));
        }
        Press("SignInGet");
        // The press is made in the refused cases too: there the count must stay at 1 and the
        // bricks at 0.
        EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), c.claimable ? 2 : 1);
        EXPECT_EQ(AppInitInfo::bricks, c.claimable ? 100 : 0);
        if (c.claimable) {
            EXPECT_EQ(NumberOf("awardBricks"), "x100");
        }
    }
}

TEST_F(SignInTest, EachDayGivesItsReward) {
    struct Day {
        int day;
        const char* popup;
        const char* number;  // "": the scene's text stays
        // Amounts added by the claim, on top of a fresh profile's 2 of each tool and 0 bricks.
        int rocket, removeTwo, addBall, removeOne, bricks;
        const char* claimable;
        const char* claimed;
    };
    const Day days[] = {
        {2, "awardBricks", "x100", 0, 0, 0, 0, 100, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {3, "awardRemoveTwo", "x2", 0, 2, 0, 0, 0, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {4, "awardAddBall", "x2", 0, 0, 2, 0, 0, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {5, "awardBricks", "x200", 0, 0, 0, 0, 200, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {6, "awardRemoveOne", "x2", 0, 0, 0, 2, 0, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {7, "awardBricks", "x300", 0, 0, 0, 0, 300, "Skin/sign_doday_bg02", "Skin/sign_more_bg_default"},
        {8, "awardRemoveTwo", "x3", 0, 3, 0, 0, 0, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {9, "awardRocket", "x3", 3, 0, 0, 0, 0, "Skin/sign_doday_bg01", "Skin/sign_day_bg_default"},
        {10, "awardAll", "", 1, 1, 1, 1, 300, "Skin/sign_doday_bg02", "Skin/sign_more_bg_default"},
    };
    for (const Day& d : days) {
        SCOPED_TRACE("day " + std::to_string(d.day));
        PlayerPrefs::Instance().DeleteAll();
        PlayerPrefs::Instance().SetInt("b", 1);
        // The row's day is the next one due, after the shortest wait that opens it: for day 7, six
        // claims with the last 48 h ago.
        StoreClaims(d.day - 1, hours{48});
        DailyLoginControll* p = OpenSignIn();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->whichDayLiang, d.day);
        EXPECT_EQ(TileOf(d.day), SpriteAt(d.claimable));
        // Read before the claim, because for day 10 the expected text is whatever the scene
        // already held.
        const std::string sceneNumber = NumberOf(d.popup);
        // Taken after the panel is open, so a later difference can only come from the claim and
        // not from building the screen.
        const uint64_t requests = AppInitInfo::updateButton.serial();
        Press("SignInGet");
        EXPECT_TRUE(Shown(d.popup));
        EXPECT_EQ(NumberOf(d.popup), *d.number ? std::string(d.number) : sceneNumber);
        // Every stock is checked for each day, so a reward paid into the wrong one fails too. Day
        // 9 expects 2 + 3 = 5 rockets and the other tools still at 2.
        EXPECT_EQ(AppInitInfo::rocketNum, 2 + d.rocket);
        EXPECT_EQ(AppInitInfo::destoryTwo, 2 + d.removeTwo);
        EXPECT_EQ(AppInitInfo::tempAddBallNum, 2 + d.addBall);
        EXPECT_EQ(AppInitInfo::destoryOne, 2 + d.removeOne);
        EXPECT_EQ(AppInitInfo::moveUpOne, 2) << "never a sign-in reward";
        EXPECT_EQ(AppInitInfo::bricks, d.bricks);
        EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number"), d.bricks);
        // Holds in both directions: a brick reward must ask for a redraw, and a reward without
        // bricks must not.
        EXPECT_EQ(AppInitInfo::updateButton.serial() != requests, d.bricks > 0) << "brick counters redraw";
        if (d.bricks > 0) {
            EXPECT_EQ(TextOf("textBrickNum"), std::to_string(d.bricks)) << "the home counter shows it";
        }
        EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), d.day);
        EXPECT_EQ(TileOf(d.day), SpriteAt(d.claimed));
        EXPECT_EQ(static_cast<int>(Marked().size()), d.day);
    }
}

TEST_F(SignInTest, AfterDayTenNothingIsEverClaimable) {
    // 400 days is far beyond the wait, so only the ten claims can be what keeps the panel shut.
    StoreClaims(10, hours{24 * 400});
    DailyLoginControll* p = OpenSignIn();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->whichDayLiang, 0);
    EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    Press("SignInGet");
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), 10);
    EXPECT_EQ(AppInitInfo::bricks, 0);
    EXPECT_EQ(AppInitInfo::rocketNum, 2);
    for (const char* popup : {"awardBricks", "awardRocket", "awardAll"}) EXPECT_FALSE(Shown(popup));
}

TEST_F(SignInTest, TheStartLogsWhatItDecided) {
    // The level is shared by the whole process, so the last line of the test sets it to Info
    // again.
    Log::SetMinLevel(LogLevel::Debug);
    {
        // 10 h is 0 whole days, hence the "< 1" line; the 50 h in the next block are 2 whole days
        // and give "> 1".
        StoreClaims(3, hours{10});
        LogCapture log;
        OpenSignIn();
        EXPECT_TRUE(log.Contains("------------------timeSpan.Days < 1"));
        EXPECT_TRUE(log.Contains("------------------AppInitInfo.SignDays = 3"));
    }
    {
        StoreClaims(3, hours{50});
        LogCapture log;
        OpenSignIn();
        EXPECT_TRUE(log.Contains("------------------timeSpan.Days > 1"));
    }
    {
        // Text that is not a moment counts as long ago: the player can claim.
        PlayerPrefs::Instance().SetString("LastSignTime", "yesterday-ish");
        LogCapture log;
        DailyLoginControll* p = OpenSignIn();
        // sign_days is still 3 from the block above, so the day on offer is 4.
        EXPECT_EQ(p->whichDayLiang, 4);
        EXPECT_TRUE(log.Contains("yesterday-ish"));
    }
    Log::SetMinLevel(LogLevel::Info);
}

TEST_F(SignInTest, TheVideoBonusPaysOnceAndGreysForTwoDays) {
    // Loaded before the panel opens, since the button comes up grey when no video is ready.
    LoadRewardedVideo();
    DailyLoginControll* p = OpenSignIn();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(VideoButton()->interactable) << "a video is ready and none was paid lately";

    Press("SignInVideo");
    EXPECT_TRUE(AppInitInfo::SignWatchVideo);
    EXPECT_FALSE(VideoButton()->interactable) << "greyed once pressed";
    // Stops at the step where the flag goes up, before the payout has run, so the next check can
    // still see 0 bricks. The limit is 60 * 20 = 1200 steps.
    ASSERT_TRUE(StepUntil([] { return GoogleAdsManager::runMain; }, 60 * 20)) << "watched to the end";
    EXPECT_EQ(AppInitInfo::bricks, 0) << "paid one frame after the video";
    Step();
    EXPECT_EQ(AppInitInfo::bricks, 100);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number"), 100);
    // The video has a stamp of its own, so watching one does not touch the wait for the daily
    // claim.
    EXPECT_EQ(PlayerPrefs::Instance().GetString("LastSignWatchVideoTime"), Clock::NowText());
    EXPECT_TRUE(Shown("awardBricks"));
    EXPECT_EQ(NumberOf("awardBricks"), "x100");
    EXPECT_FALSE(AppInitInfo::SignWatchVideo);
    EXPECT_FALSE(VideoButton()->interactable);

    struct Later {
        int hoursLater;
        bool enabled;
    };
    // Two whole days: 47 h after the payout still grey, 48 h available again.
    for (const Later& l : {Later{47, false}, Later{1, true}}) {
        // The hours add up over the passes: 47, then 1 more, which makes 48 since the payout.
        Clock::Advance(hours{l.hoursLater});
        // With a video ready in both passes, only the wait can keep the button grey.
        LoadRewardedVideo();
        OpenSignIn();
        EXPECT_EQ(VideoButton()->interactable, l.enabled) << "after " << l.hoursLater << " more hours";
    }
}

TEST_F(SignInTest, NoVideoReadyGreysTheButton) {
    DailyLoginControll* p = OpenSignIn();
    ASSERT_NE(p, nullptr);
    // Makes sure the missing video is the reason for the grey button, as no payout has been stored
    // either.
    ASSERT_FALSE(OM_AdManager::IsRewardedVideoLoaded());
    EXPECT_FALSE(VideoButton()->interactable);
    Press("SignInVideo");
    EXPECT_FALSE(AppInitInfo::SignWatchVideo) << "a greyed button does nothing";
}

TEST_F(SignInTest, APayoutAfterThePanelIsGonePaysNothing) {
    LoadRewardedVideo();
    OpenSignIn();
    Press("SignInVideo");
    ASSERT_TRUE(AppInitInfo::SignWatchVideo);
    // The player leaves for a level while the video plays.
    SceneManager::LoadScene(scenes::kPlay);
    Step();
    // The panel goes with its scene, so there is nobody left to take the payout when the video
    // ends.
    EXPECT_EQ(DailyLoginControll::instance, nullptr);
    ASSERT_TRUE(StepUntil([] { return GoogleAdsManager::runMain; }, 60 * 20));
    Step();
    EXPECT_EQ(AppInitInfo::bricks, 0);
    // With no stamp stored, the lost payout does not start the two-day wait.
    EXPECT_FALSE(PlayerPrefs::Instance().HasKey("LastSignWatchVideoTime"));
    // Both flags must come down even though nothing was paid; left up, they would still announce a
    // reward after this video is over.
    EXPECT_FALSE(AppInitInfo::SignWatchVideo);
    EXPECT_FALSE(GoogleAdsManager::runMain);
}

TEST_F(SignInTest, AClaimStoredInTheFutureLocksNoLongerThanTheNormalWait) {
    // The clock went back (or the store was edited): neither the claim nor the video may stay shut until then.
    for (const std::string& ahead : {std::string("9999-12-31 23:59:59"), std::string("+5 h")}) {
        SCOPED_TRACE(ahead);
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.DeleteAll();
        prefs.SetInt("b", 1);
        // "+5 h" is only a marker, turned here into a real moment five hours ahead of the clock.
        // The other value is stored as it stands.
        const std::string stored = ahead == "+5 h" ? Clock::Format(Clock::Now() + hours{5}) : ahead;
        prefs.SetInt("sign_days", 3);
        prefs.SetString("LastSignTime", stored);
        prefs.SetString("LastSignWatchVideoTime", stored);
        // Rules out a missing video as the cause of the grey button checked below.
        LoadRewardedVideo();
        {
            LogCapture log;
            DailyLoginControll* p = OpenSignIn();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->whichDayLiang, 0) << "the normal wait starts now";
            EXPECT_FALSE(VideoButton()->interactable);
            // The repair is written back to the store, not just used in memory. Otherwise each
            // launch would start the wait anew and it would never end.
            EXPECT_EQ(prefs.GetString("LastSignTime"), Clock::NowText());
            EXPECT_EQ(prefs.GetString("LastSignWatchVideoTime"), Clock::NowText());
            EXPECT_EQ(log.CountContaining("'LastSignTime' holds " + stored + ", in the future"), 1);
            EXPECT_EQ(log.CountContaining("'LastSignWatchVideoTime' holds " + stored + ", in the future"), 1);
        }
        Clock::Advance(hours{47});
        {
            LogCapture log;
            LoadRewardedVideo();
            // 47 h after the repair is still 1 whole day, so the claim stays shut.
            EXPECT_EQ(OpenSignIn()->whichDayLiang, 0);
            EXPECT_EQ(log.CountContaining("in the future"), 0) << "logged once: the repair was stored";
        }
        Clock::Advance(hours{1});
        LoadRewardedVideo();
        // Three claims were stored, so day 4 comes next: the repair moves the moment and leaves
        // the count alone.
        EXPECT_EQ(OpenSignIn()->whichDayLiang, 4) << "48 hours after the repair, as after any claim";
        EXPECT_TRUE(VideoButton()->interactable);
    }
}

TEST_F(SignInTest, SignDaysPastTheLastDayReadAsFinished) {
    // One past the end, a number well beyond it, and the largest 32-bit int, which has no room for
    // adding one to reach a next day.
    for (int stored : {11, 500, 2147483647}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::Instance().DeleteAll();
        PlayerPrefs::Instance().SetInt("b", 1);
        // 30 days is longer than the wait, so the refusal has to come from the count.
        StoreClaims(stored, hours{24 * 30});
        LogCapture log;
        DailyLoginControll* p = OpenSignIn();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->whichDayLiang, 0) << "day 1 must not come round again";
        EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        Press("SignInGet");
        EXPECT_EQ(AppInitInfo::rocketNum, 2);
        EXPECT_FALSE(Shown("awardRocket"));
        EXPECT_EQ(log.CountContaining("'sign_days' holds " + std::to_string(stored)), 1);
        // The stored count is brought down to 10, the value a player who finished the row would
        // have.
        EXPECT_EQ(PlayerPrefs::Instance().GetInt("sign_days"), 10);
    }
}

}  // namespace
}  // namespace bv::test
