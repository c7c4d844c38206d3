// A full-screen advert on top of the play screen: it owns the back key, its
// stop of game time composes with the pause menu's, and the end of a turn does
// not ask for a second video while one is loading.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "services/AdsFixture.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"
#include "turn/EndPanels.h"

namespace bv::test {
namespace {

class AdvertOnTop : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        WriteLevel(1, Filled(2, 1, 40));
        WriteBallStarting("10");
        PlayerPrefs::Instance().SetInt("b", 1);  // not the first launch
        Install();
        StepSeconds(6);  // the facade's own start-up requests are done
        pc = OpenPlay(1);
    }
    void LoadInterstitial() {
        OM_AdManager::RequestIntertitial();
        StepSeconds(0.6f);
    }
    bool PauseOpen() const { return pc->panelPause && pc->panelPause->activeSelf(); }

    PlayGameControll* pc = nullptr;
};

TEST_F(AdvertOnTop, BackKeyDuringTheBonusVideoLeavesThePlayerOnTheEndPanelAndPaysTheBonus) {
    ASSERT_NE(pc, nullptr);
    LoadRewardedVideo();
    EndPanels::ShowEndgame(true);
    Step();
    ASSERT_EQ(BackDeviceGame::status, 3);
    const int bricks = AppInitInfo::bricks;  // the level reward is already in
    const int bonus = EndPanels::RewardScore();
    ASSERT_GT(bonus, 0);
    Click("WatchVideo");
    Step();
    ASSERT_TRUE(net().IsShowing());
    BackKey();
    Step();
    EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kPlay) << "the back key belongs to the advert";
    ASSERT_TRUE(StepUntil([&] { return !net().IsShowing(); }, 60 * 5));
    Step(60);
    EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kPlay) << "nothing was pressed under the advert";
    ASSERT_NE(PlayGameControll::instane, nullptr);
    EXPECT_TRUE(pc->panelEndgame && pc->panelEndgame->activeSelf());
    EXPECT_EQ(AppInitInfo::bricks, bricks + bonus) << "the watched video pays its bonus";
    EXPECT_EQ(PlayerPrefs::Instance().GetInt(AppInitInfo::BRICK_NUMBER), bricks + bonus);
    // With the advert gone the key is the screen's again: the end panel's close.
    BackKey();
    Step(30);
    EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kHome);
}

TEST_F(AdvertOnTop, BackKeyDuringAnInterstitialDoesNotOpenThePauseMenu) {
    ASSERT_NE(pc, nullptr);
    LoadInterstitial();
    ASSERT_EQ(BackDeviceGame::status, 0);
    OM_AdManager::ShowIntertitial();
    Step();
    ASSERT_TRUE(net().IsShowing());
    BackKey();
    Step();
    EXPECT_FALSE(PauseOpen());
    EXPECT_EQ(BackDeviceGame::status, 0);
    ASSERT_TRUE(StepUntil([&] { return !net().IsShowing(); }, 60 * 5));
    Step();
    EXPECT_EQ(Time::timeScale(), 1.0f) << "game time runs again once the advert is gone";
}

TEST_F(AdvertOnTop, TheAdvertsStopOfGameTimeComposesWithThePauseMenus) {
    ASSERT_NE(pc, nullptr);
    struct Case {
        const char* name;
        bool pauseBeforeAdvert;  // else the pause opens while the advert is up
    };
    for (Case k : {Case{"pause, then advert", true}, Case{"advert, then pause", false}}) {
        SCOPED_TRACE(k.name);
        LoadInterstitial();
        if (k.pauseBeforeAdvert) {
            Click("ButtonPause");
            Step();
        }
        OM_AdManager::ShowIntertitial();
        Step();
        ASSERT_TRUE(net().IsShowing());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        // The pause button under a windowed advert cannot be reached; the
        // game may still pause itself under it (a focus loss, a script).
        if (!k.pauseBeforeAdvert) pc->ButtonPause();
        ASSERT_TRUE(PauseOpen());
        ASSERT_TRUE(StepUntil([&] { return !net().IsShowing(); }, 60 * 5));
        Step();
        EXPECT_EQ(Time::timeScale(), 0.0f) << "the open pause menu still holds the game";
        const double stopped = Time::time();
        Step(30);
        EXPECT_DOUBLE_EQ(Time::time(), stopped);
        Click("ButContinue");
        Step();
        EXPECT_FALSE(PauseOpen());
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(AdvertOnTop, TheEndOfATurnDoesNotAskAgainWhileAVideoIsLoading) {
    ASSERT_NE(pc, nullptr);
    if (OM_AdManager::IsRewardedVideoLoaded()) {  // the start-up video: watch it first
        OM_AdManager::ShowRewardedVideo();
        ASSERT_TRUE(StepUntil([&] { return !net().IsShowing(); }, 60 * 5));
    }
    ASSERT_FALSE(OM_AdManager::IsRewardedVideoLoaded());
    OM_AdManager::RequestRewardedVideo();
    ASSERT_TRUE(MediationAdController::loadingRewardedVideo);
    const int before = Calls("RequestRewardedVideo");
    pc->endTurn = false;
    pc->EndTurn();
    EXPECT_EQ(Calls("RequestRewardedVideo"), before) << "one is on its way";
    ASSERT_TRUE(StepUntil([&] { return pc->endTurn; }, 600));
    ASSERT_TRUE(OM_AdManager::IsRewardedVideoLoaded());
}

}  // namespace
}  // namespace bv::test
