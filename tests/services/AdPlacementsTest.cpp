// Where the game asks for adverts, through the real facade and the simulated
// network: the delayed request at a level start, the rewarded request at the
// end of a turn, and the interstitials of the end and continue panels.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "services/AdsFixture.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"
#include "turn/EndPanels.h"

namespace bv::test {
namespace {

using Placement = PlayGameControll::PlacementIntersAds;

class AdPlacements : public AdsFixture {
protected:
    // WriteLevel and WriteBallStarting prepare the data that OpenPlay(1) opens. The preference
    // goes in before Install, so it is already there when the advert objects are built.
    void SetUp() override {
        AdsFixture::SetUp();
        WriteLevel(1, Filled(2, 1, 40));
        WriteBallStarting("10");
        PlayerPrefs::Instance().SetInt("b", 1);  // not the first launch
        Install();
        StepSeconds(6);  // the facade's own start-up requests are done
    }
    // An interstitial loaded, so a show reaches the screen.
    void LoadInterstitial() {
        OM_AdManager::RequestIntertitial();
        // Quick() answers a load after 0.5 s, so 0.6 s of frames is enough. With a slower network
        // config nothing would be loaded yet and the tests that expect a show would fail.
        StepSeconds(0.6f);
    }
};

TEST_F(AdPlacements, ALevelStartRequestsAdvertsThreeSecondsLaterExceptTheFirstOfARun) {
    for (bool firstOfRun : {true, false}) {
        SCOPED_TRACE(firstOfRun ? "first play screen of the run" : "a later one");
        // firstLoaded is static and holds the opposite of the case's flag: false stands for the
        // first play screen of a run. It is set before OpenPlay in both rounds, so neither round
        // depends on what an earlier screen left in it.
        PlayGameControll::firstLoaded = !firstOfRun;
        const int before = Calls("RequestBanner");
        ASSERT_NE(OpenPlay(1), nullptr);
        // The two waits bracket the delay: at 2.8 s no request may have gone out, and at 3.1 s it
        // must have.
        StepSeconds(2.8f);
        EXPECT_EQ(Calls("RequestBanner"), before);
        StepSeconds(0.3f);
        EXPECT_EQ(Calls("RequestBanner"), before + (firstOfRun ? 0 : 1));
    }
}

TEST_F(AdPlacements, TheEndOfATurnAsksForAVideoOnlyWhenNoneIsReady) {
    PlayGameControll* pc = OpenPlay(1);
    ASSERT_NE(pc, nullptr);
    int before = Calls("RequestRewardedVideo");
    LoadRewardedVideo();
    // Read again because LoadRewardedVideo makes a request of its own, which must not count
    // towards EndTurn.
    before = Calls("RequestRewardedVideo");
    // Cleared by hand so that the StepUntil below waits for this EndTurn to finish and does not
    // stop at a true left from earlier.
    pc->endTurn = false;
    pc->EndTurn();
    EXPECT_EQ(Calls("RequestRewardedVideo"), before) << "a video is ready";
    ASSERT_TRUE(StepUntil([&] { return pc->endTurn; }, 600));
    OM_AdManager::ShowRewardedVideo();
    // The video runs 3 s, so this goes past its end and leaves none ready. `before` is not read
    // again, so the whole stretch since the first EndTurn may add one request only.
    StepSeconds(3.5f);
    pc->endTurn = false;
    pc->EndTurn();
    EXPECT_EQ(Calls("RequestRewardedVideo"), before + 1) << "none ready after the show";
}

TEST_F(AdPlacements, PanelButtonsShowTheInterstitialTheirPlacementCallsFor) {
    struct Case {
        const char* name;
        bool continuePanel;  // else the end panel in the lost form
        Placement placement;
        const char* button;
        int shows;
    };
    // Each button is tried under both placements, so a show that ignores the placement fails one
    // of its rows. BEFORE belongs to declining the continue, AFTER to leaving the end panel by
    // retry or home.
    const Case cases[] = {
        {"continue declined, BEFORE", true, Placement::BEFORE, "ButtonCloseContinue", 1},
        {"continue declined, AFTER", true, Placement::AFTER, "ButtonCloseContinue", 0},
        {"retry, AFTER", false, Placement::AFTER, "ButtonRetry", 1},
        {"retry, BEFORE", false, Placement::BEFORE, "ButtonRetry", 0},
        {"home, AFTER", false, Placement::AFTER, "ButtonClose", 1},
        {"home, BEFORE", false, Placement::BEFORE, "ButtonClose", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PlayGameControll* pc = OpenPlay(1);
        ASSERT_NE(pc, nullptr);
        LoadInterstitial();
        // The placement is a member of the controller OpenPlay has just returned, so it has to be
        // set again in each round.
        pc->placementIntersAds = k.placement;
        if (k.continuePanel)
            EndPanels::ShowContinue();
        else
            EndPanels::ShowEndgame(false);
        Step();
        // Both counts are taken after the panel is open, so they measure the click alone. The
        // first counts calls that reached the SDK, the second adverts the network really showed.
        const int before = Calls("ShowInterstitial");
        const int shown = net().shows(ads::AdFormat::Interstitial);
        Click(k.button);
        Step();
        EXPECT_EQ(Calls("ShowInterstitial"), before + k.shows);
        EXPECT_EQ(net().shows(ads::AdFormat::Interstitial), shown + k.shows) << "the advert is on screen";
        // The interstitial lasts 2 s; it has to be gone before the next round opens a new play
        // screen.
        StepSeconds(2.5f);
        EXPECT_FALSE(net().IsShowing());
    }
}

TEST_F(AdPlacements, TheContinueCountdownRunningOutShowsAnInterstitialOnce) {
    PlayGameControll* pc = OpenPlay(1);
    ASSERT_NE(pc, nullptr);
    LoadInterstitial();
    // Under AFTER a click on the decline button shows nothing, as the table above has it, yet the
    // countdown running out is expected to show one advert.
    pc->placementIntersAds = Placement::AFTER;
    EndPanels::ShowContinue();
    const int before = Calls("ShowInterstitial");
    StepSeconds(5.2f);
    EXPECT_EQ(Calls("ShowInterstitial"), before + 1);
    StepSeconds(3);
    EXPECT_EQ(Calls("ShowInterstitial"), before + 1);
    EXPECT_EQ(EndPanels::endgameShows(), 1) << "the lost form follows";
}


TEST_F(AdPlacements, WhileTheContinueVideoPlaysThePanelBehindItCannotBePressed) {
    PlayGameControll* pc = OpenPlay(1);
    ASSERT_NE(pc, nullptr);
    LoadRewardedVideo();
    LoadInterstitial();
    // Under BEFORE, with an interstitial loaded, a press on the decline button would show it. An
    // unchanged count therefore proves that the press never reached the panel.
    pc->placementIntersAds = Placement::BEFORE;
    EndPanels::ShowContinue();
    Step();
    Click("ButtonContinue");
    Step();
    ASSERT_TRUE(net().IsShowing());
    // The flag is already true while the video is still on screen, and turns false only after it
    // has gone, so it cannot be read as "the video is over".
    EXPECT_TRUE(PlayGameControll::finishAdsVideo);
    const int shows = Calls("ShowInterstitial");
    Click("ButtonCloseContinue");
    Step();
    EXPECT_EQ(Calls("ShowInterstitial"), shows) << "the decline button is under the advert";
    ASSERT_TRUE(StepUntil([&] { return !net().IsShowing(); }, 60 * 5));
    Step(2);
    EXPECT_EQ(net().rewardsPaid(), 1);
    EXPECT_STRNE(EndPanels::OutcomeName(), "lost") << "the countdown stood still behind the video";
    EXPECT_FALSE(pc->panelContinue && pc->panelContinue->activeSelf()) << "the continue was paid";
    EXPECT_FALSE(PlayGameControll::finishAdsVideo) << "cleared when the focus came back";
}

}  // namespace
}  // namespace bv::test
