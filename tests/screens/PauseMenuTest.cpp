// The pause menu: the back key opening and closing it, the restart and leave
// confirmations, and continue.
#include <gtest/gtest.h>

#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

using PauseMenu = ScreensFixture;

// Game time moves over the next frames.
bool TimeRuns(ScreensFixture& f) {
    // Time::time() stands still at time scale 0 while frames go on, so equal readings ten frames
    // apart mean the game is paused.
    const double before = Time::time();
    f.Frames(10);
    return Time::time() > before;
}

TEST_F(PauseMenu, BackKeyDuringPlayPausesAndAgainResumes) {
    OpenPlay(2);
    // In these tests the status goes with what is up: 0 for play, 2 for the pause panel, 5 and 6
    // for the retry and menu confirmations.
    ASSERT_EQ(BackDeviceGame::status, 0);
    Back();
    EXPECT_TRUE(Active("panelPause"));
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(BackDeviceGame::status, 2);
    EXPECT_FALSE(TimeRuns(*this)) << "everything timed stops while paused";

    Back();
    EXPECT_FALSE(Active("panelPause"));
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(BackDeviceGame::status, 0);
    EXPECT_TRUE(TimeRuns(*this));
}

TEST_F(PauseMenu, ContinueButtonResumes) {
    OpenPaused(2);
    Press("ButContinue");
    EXPECT_FALSE(Active("panelPause"));
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(BackDeviceGame::status, 0);
}

TEST_F(PauseMenu, BackKeyWithTheRetryConfirmationUpClosesOnlyIt) {
    OpenPaused(2);
    Press("ButRetry");
    ASSERT_TRUE(Active("panelBackToRetry"));
    EXPECT_EQ(BackDeviceGame::status, 5);

    // The first press takes away only the top panel, so time must stay stopped; the second then
    // finds status 2 and resumes.
    Back();
    EXPECT_FALSE(Active("panelBackToRetry"));
    EXPECT_TRUE(Active("panelPause"));
    EXPECT_EQ(BackDeviceGame::status, 2);
    EXPECT_EQ(Time::timeScale(), 0);

    Back();
    EXPECT_FALSE(Active("panelPause"));
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PauseMenu, AnsweringNoGoesBackToThePause) {
    struct Case {
        const char* open;
        const char* panel;
        const char* no;
        int statusOpen;
    };
    for (const Case& k : {Case{"ButRetry", "panelBackToRetry", "RetryNo", 5},
                          Case{"ButtonMenu", "panelBackToMenu", "MenuNo", 6}}) {
        SCOPED_TRACE(k.panel);
        // OpenPaused runs inside the loop because each case must start from the pause panel with
        // no confirmation up.
        OpenPaused(2);
        Press(k.open);
        ASSERT_TRUE(Active(k.panel));
        EXPECT_EQ(BackDeviceGame::status, k.statusOpen);
        Press(k.no);
        EXPECT_FALSE(Active(k.panel));
        EXPECT_TRUE(Active("panelPause"));
        EXPECT_EQ(BackDeviceGame::status, 2);
        // Declining must leave the play scene loaded, above all for MenuNo, whose counterpart
        // MenuYes goes home.
        EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kPlay);
    }
}

TEST_F(PauseMenu, RestartConfirmedStartsTheLevelAgainFromScratch) {
    PlayGameControll* c = OpenPlay(2);
    ASSERT_NE(c, nullptr);
    // The array counts from 0 and levels from 1, so level 2 has its balls at index 1.
    const int startBalls = PlayGameControll::startBalls[1];
    // As after a few volleys: board moved down, balls won, a score.
    PoolerManager::Instance->transform().SetPosition({0, -3, 0});
    // Seven more than the start count, so the check below fails if the restart keeps the old
    // total; the board offset and score are likewise set off their start values.
    PlayGameControll::totalBall = startBalls + 7;
    c->score = 120;
    Press("ButtonPause");
    Press("ButRetry");
    Press("RetryYes");

    EXPECT_FALSE(Active("panelBackToRetry"));
    EXPECT_FALSE(Active("panelPause"));
    EXPECT_EQ(BackDeviceGame::status, 0);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(PoolerManager::Instance->transform().position().y, 0);
    EXPECT_EQ(PlayGameControll::levelPlaying, 2);
    EXPECT_EQ(PlayGameControll::totalBall, startBalls);
    EXPECT_EQ(c->score, 0);
    EXPECT_TRUE(c->endTurn) << "the new level can be aimed at";
    Back();
    EXPECT_TRUE(Active("panelPause")) << "the back key pauses the restarted level";
}

TEST_F(PauseMenu, LeaveConfirmedGoesHomeWithTimeRunningAndTheBoardHome) {
    OpenPlay(2);
    PoolerManager::Instance->transform().SetPosition({0, -2, 0});
    Press("ButtonPause");
    Press("ButtonMenu");
    Press("MenuYes");
    // The change to the home scene may take more than the one frame that Press runs, so up to 10
    // more are allowed.
    ASSERT_TRUE(Until([] { return SceneManager::activeSceneIndex() == scenes::kHome; }, 10));
    // The pause set the scale to 0, and it is global, so leaving must set it back or anything
    // timed at home would stand still.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(PoolerManager::Instance->transform().position().y, 0)
        << "the board root outlives the screen and must not offset the next level";
}

}  // namespace
}  // namespace bv::test
