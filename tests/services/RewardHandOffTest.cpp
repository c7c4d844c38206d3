// Rewarded videos end to end over the simulated network: the ready flags
// cycle, a payout is only flagged by the SDK's event and handed over one frame
// later to the sign-in panel or to the play controller's FinishAds, and a
// video closed early pays nothing and leaves nothing recorded for the next one.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "services/AdsFixture.h"
#include "services/CheckAdsFull.h"
#include "services/GoogleAdsManager.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"
#include "turn/CheckGameEndFail.h"
#include "turn/EndPanels.h"

namespace bv::test {
namespace {

using ads::AdFormat;
using ads::LoadOutcome;

// Tests that need a receiver for the reward start with OpenLevel, which also installs the ads; the
// others call Install themselves. A video is then loaded, the tag or flag that names its receiver
// is set, and WatchToTheEnd stops at the payout, leaving the hand-over to the test's own Step.
class RewardedFlow : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // Set after the base SetUp has run, so this is the value a test body starts with.
        AppInitInfo::isFirstOpenApp = true;
    }
    // The level and the starting balls are written before the play screen opens. The null check is
    // an EXPECT because gtest's ASSERT macros need a function returning void; a null controller is
    // recorded as a failure and still returned to the caller.
    PlayGameControll* OpenLevel() {
        WriteLevel(1, Filled(2, 1, 40));
        WriteBallStarting("10");
        PlayGameControll* pc = OpenPlay(1);
        EXPECT_NE(pc, nullptr);
        Install();
        return pc;
    }
    // Shows the loaded video and steps to the frame whose end paid it out.
    void WatchToTheEnd() {
        // Taken before the show so that the wait looks for one more payout and not for a total. In
        // a test that plays two videos the second wait starts at 1 and ends at 2.
        const int paid = net().rewardsPaid();
        OM_AdManager::ShowRewardedVideo();
        ASSERT_TRUE(net().IsShowing());
        // Stepping ends as soon as the payout count rises, so the caller can still look at the
        // state before the hand-over. The limit of 1200 turns a video that pays nothing into a
        // failure. A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(StepUntil([&] { return net().rewardsPaid() > paid; }, 60 * 20));
    }
};

TEST_F(RewardedFlow, ReadyFlagsCycleThroughRequestLoadFailAndShow) {
    Install();
    // Reads both statics anew at each call and gives them as ready first, loading second.
    auto flags = [] {
        return std::pair{MediationAdController::IsReadyRewardedVideo, MediationAdController::loadingRewardedVideo};
    };
    EXPECT_EQ(flags(), (std::pair{false, false}));
    OM_AdManager::RequestRewardedVideo();
    EXPECT_EQ(flags(), (std::pair{false, true})) << "requested";
    StepSeconds(0.6f);
    EXPECT_EQ(flags(), (std::pair{true, false})) << "loaded";
    EXPECT_TRUE(OM_AdManager::IsRewardedVideoLoaded());
    EXPECT_EQ(sdk->lastRewardedRequest().customerId, "customer101");
    EXPECT_DOUBLE_EQ(sdk->lastRewardedRequest().latitude, 37.7833);
    EXPECT_DOUBLE_EQ(sdk->lastRewardedRequest().longitude, 122.4167);
    EXPECT_EQ(sdk->lastRewardedRequest().keywords, "game,arcade,bricks,balls,casual");
    OM_AdManager::ShowRewardedVideo();
    EXPECT_EQ(flags(), (std::pair{false, false})) << "shown";
    EXPECT_EQ(sdk->lastCustomData(), "") << "the placeholder means no custom data";
    StepSeconds(3.2f);

    // The outcome has to be queued before the request that is to use it. A failed load must clear
    // the loading flag too, or the pair would read like the stalled load below.
    net().ForceNextLoads(AdFormat::RewardedVideo, LoadOutcome::NoFill);
    OM_AdManager::RequestRewardedVideo();
    StepSeconds(0.6f);
    EXPECT_EQ(flags(), (std::pair{false, false})) << "failed: the next end of turn asks again";

    // Ten seconds without an answer must leave the loading flag up: nothing times it out in that
    // span.
    net().ForceNextLoads(AdFormat::RewardedVideo, LoadOutcome::Stall);
    OM_AdManager::RequestRewardedVideo();
    StepSeconds(10);
    EXPECT_EQ(flags(), (std::pair{false, true})) << "stalled: still loading";
}

// The tag picks the payment: 1 adds 20 balls, 7 adds the level's reward score to the bricks and
// saves them, and 0 uses up the continue. Each case is checked twice, at the payout frame when
// nothing may have changed, and after one more Step.
TEST_F(RewardedFlow, ThePlayRewardArrivesOneFrameAfterThePayoutByItsTag) {
    struct Case {
        const char* name;
        int tag;
    };
    for (const Case& k : {Case{"add balls", 1}, Case{"continue", 0}, Case{"end-of-level bricks", 7}}) {
        SCOPED_TRACE(k.name);
        // gtest has already run SetUp once and will run TearDown after the body, so the pair is
        // called here in this order to keep the calls balanced while each case gets a fresh
        // fixture.
        TearDown();
        SetUp();
        PlayGameControll* pc = OpenLevel();
        ASSERT_NE(pc, nullptr);
        LoadRewardedVideo();
        // Tag 0 belongs to the continue offer, so its panel has to be up before the video; the
        // default branch below then checks that it was closed.
        if (k.tag == 0) EndPanels::ShowContinue();
        const int balls = PlayGameControll::totalBall;
        const int bricks = AppInitInfo::bricks;
        // Set before the show, because the hand-over reads the tag to decide what to pay.
        pc->clickAddBallButton_Tag = k.tag;
        WatchToTheEnd();
        EXPECT_TRUE(GoogleAdsManager::runMain) << "the SDK's event only sets the flag";
        EXPECT_EQ(PlayGameControll::totalBall, balls);
        EXPECT_EQ(pc->clickAddBallButton_Tag, k.tag) << "nothing granted inside the SDK's callback";
        Step();
        EXPECT_FALSE(GoogleAdsManager::runMain);
        // The tag goes back to 0 once paid, which keeps the same reward from being chosen for a
        // later video. For the continue case it was 0 already.
        EXPECT_EQ(pc->clickAddBallButton_Tag, 0);
        switch (k.tag) {
            case 1:
                EXPECT_EQ(PlayGameControll::totalBall, balls + 20);
                EXPECT_EQ(AppInitInfo::bricks, bricks);
                break;
            case 7:
                EXPECT_EQ(AppInitInfo::bricks, bricks + EndPanels::RewardScore());
                // The bricks must reach the stored preferences as well as the running total.
                EXPECT_EQ(PlayerPrefs::Instance().GetInt(AppInitInfo::BRICK_NUMBER), AppInitInfo::bricks);
                EXPECT_EQ(PlayGameControll::totalBall, balls);
                break;
            default:
                EXPECT_TRUE(CheckGameEndFail::checkWatchedVideos) << "the continue is used up";
                // The panel may be gone or merely inactive; both count as closed.
                EXPECT_FALSE(pc->panelContinue && pc->panelContinue->activeSelf());
                EXPECT_EQ(PlayGameControll::totalBall, balls);
                break;
        }
    }
}

TEST_F(RewardedFlow, TheSignInVideoGoesToThePanelAndIsClearedEvenWithoutOne) {
    PlayGameControll* pc = OpenLevel();
    int payouts = 0;
    GoogleAdsManager::signInVideoPayout = [&] { ++payouts; };
    LoadRewardedVideo();
    pc->clickAddBallButton_Tag = 1;  // a play tag left over must not be paid instead
    const int balls = PlayGameControll::totalBall;
    // This flag sends the reward to the sign-in panel and takes precedence over the play tag. With
    // tag 1 left set, a wrong choice would show as 20 extra balls.
    AppInitInfo::SignWatchVideo = true;
    WatchToTheEnd();
    Step();
    EXPECT_EQ(payouts, 1);
    EXPECT_FALSE(AppInitInfo::SignWatchVideo);
    EXPECT_EQ(PlayGameControll::totalBall, balls);

    // With no callback to run, the hand-over must still clear both flags; a sign-in flag left up
    // would claim the next video's reward as well.
    GoogleAdsManager::signInVideoPayout = nullptr;  // the panel is gone
    LoadRewardedVideo();
    AppInitInfo::SignWatchVideo = true;
    WatchToTheEnd();
    Step();
    EXPECT_FALSE(AppInitInfo::SignWatchVideo);
    EXPECT_FALSE(GoogleAdsManager::runMain);
    EXPECT_EQ(PlayGameControll::totalBall, balls);
}

// The waiting flag is cleared although nobody takes the reward, so a play screen opened later does
// not receive it.
TEST_F(RewardedFlow, ARewardWithNoScreenToReceiveItIsDropped) {
    Install();  // no play screen, no sign-in panel
    LoadRewardedVideo();
    WatchToTheEnd();
    Step();
    EXPECT_FALSE(GoogleAdsManager::runMain);
}

TEST_F(RewardedFlow, AnAddBallsVideoClosedEarlyPaysNothingAndALaterContinueIsPaidAsAContinue) {
    PlayGameControll* pc = OpenLevel();
    LoadRewardedVideo();
    const int balls = PlayGameControll::totalBall;
    pc->clickAddBallButton_Tag = 1;
    OM_AdManager::ShowRewardedVideo();
    StepSeconds(1.0f);
    ASSERT_TRUE(net().CloseShowing());
    // Three frames are more than the one a hand-over needs, so a payout made by mistake would have
    // shown by now.
    Step(3);
    EXPECT_EQ(net().rewardsPaid(), 0);
    EXPECT_FALSE(GoogleAdsManager::runMain);
    EXPECT_EQ(PlayGameControll::totalBall, balls);
    EXPECT_EQ(pc->clickAddBallButton_Tag, 0) << "the unpaid add-balls tag is dropped";

    // The continue offer leaves the tag as it finds it.
    LoadRewardedVideo();
    // The tag must be 0 by this point. Had the 1 from the closed video survived, this continue
    // would be paid as 20 balls.
    EndPanels::ShowContinue();
    WatchToTheEnd();
    Step();
    EXPECT_EQ(PlayGameControll::totalBall, balls) << "a continue is not paid as 20 balls";
    EXPECT_TRUE(CheckGameEndFail::checkWatchedVideos);
}

TEST_F(RewardedFlow, ASignInVideoClosedEarlyDoesNotPayTheNextVideoToThePanel) {
    PlayGameControll* pc = OpenLevel();
    int payouts = 0;
    GoogleAdsManager::signInVideoPayout = [&] { ++payouts; };
    LoadRewardedVideo();
    AppInitInfo::SignWatchVideo = true;
    OM_AdManager::ShowRewardedVideo();
    net().CloseShowing();
    Step(2);
    // Closing without a payout has to drop the sign-in flag, since no hand-over follows that could
    // clear it.
    EXPECT_FALSE(AppInitInfo::SignWatchVideo);
    LoadRewardedVideo();
    // The second video is an end-of-level one: its reward must go to the bricks and leave the
    // panel's payout count at 0.
    pc->clickAddBallButton_Tag = 7;
    const int bricks = AppInitInfo::bricks;
    WatchToTheEnd();
    Step();
    EXPECT_EQ(payouts, 0);
    EXPECT_EQ(AppInitInfo::bricks, bricks + EndPanels::RewardScore());
}

TEST_F(RewardedFlow, RegainingTheFocusAfterAnAdvertClearsTheContinueVideoFlag) {
    OpenLevel();
    ASSERT_NE(CheckAdsFull::instance, nullptr);
    LoadRewardedVideo();
    // Set by hand in place of pressing the continue button. It has to survive the frames in which
    // the advert is open and fall after the advert closes and the game has its focus back.
    PlayGameControll::finishAdsVideo = true;  // the continue button's mark
    OM_AdManager::ShowRewardedVideo();
    Step(2);
    EXPECT_TRUE(PlayGameControll::finishAdsVideo) << "still away while the advert is open";
    net().CloseShowing();
    Step(2);
    EXPECT_FALSE(PlayGameControll::finishAdsVideo);
}

}  // namespace
}  // namespace bv::test
