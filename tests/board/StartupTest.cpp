// Opening the play screen: the creation steps, fresh start or resume, the
// common end, restart in place, pause and the interstitial placement.
#include <set>

#include "actors/BallControll.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/TextRenderer.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "platform/engine/SceneManager.h"
#include "scenes/SceneIndex.h"
#include "services/RemoteSettingsHandler.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {
namespace {

// Puts four known levels under each test. prefs is bound once, when the fixture object is built,
// so tests that rerun TearDown and SetUp by hand rely on Instance() still being that same object.
class StartupTest : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        // Line n is the starting ball count of level n: 10 for level 1, 12 for level 2, 15 for
        // level 3. The counts differ, so a total also tells which level was started.
        WriteBallStarting("10\n12\n15\n20");
        for (int n = 1; n <= 4; ++n) WriteLevel(n, Filled(2, 1, n));
    }
    PlayerPrefs& prefs = PlayerPrefs::Instance();
};

TEST_F(StartupTest, FirstRunCreatesExactlyTheStartKeysAndStartsLevelOneFresh) {
    // Passing 0 chooses no level; the one stored under b is then played.
    PlayGameControll* c = OpenPlay(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(AppInitInfo::isFirstOpenApp);
    EXPECT_EQ(PlayGameControll::levelPlaying, 1);
    EXPECT_EQ(PlayGameControll::totalBall, 10);
    EXPECT_EQ(c->txtStage->text, "Stage - 1");
    EXPECT_EQ(c->txtSllBallStart->text, "x10");
    EXPECT_TRUE(c->endTurn);
    EXPECT_TRUE(c->tutorial->activeSelf()) << "level 1 shows the tutorial";
    // The whole set is compared, so a start that writes one extra key fails just as one that
    // leaves a key out.
    std::set<std::string> keys;
    for (auto& e : prefs.AllEntries()) keys.insert(e.key);
    EXPECT_EQ(keys, (std::set<std::string>{"have_ball_skin", "b", "1", "j", "d", "e", "f", "g", "h", "i", "m", "n",
                                          "o"}));
    EXPECT_EQ(prefs.GetInt("b"), 1);
    EXPECT_EQ(prefs.GetInt("1"), 0);
    EXPECT_EQ(prefs.GetInt("j"), 1);
    EXPECT_EQ(prefs.GetInt("e"), 1);
}

// A save is resumed when j is 1 and o equals the level about to be played, which is the chosen
// one, or b when 0 is passed. With level 3 chosen and o at 4 or 2 the two differ, and the board is
// built fresh.
TEST_F(StartupTest, ResumeRuleChoosesBetweenTheSavedGameAndAFreshStart) {
    struct Case {
        const char* name;
        int level;
        int b, j, o;
        bool restored;
        int expectLevel;
    };
    const Case cases[] = {
        {"no level, no save", 0, 3, 0, 0, false, 3},
        {"no level, save", 0, 3, 1, 3, true, 3},
        {"chosen level is the saved one", 3, 3, 1, 3, true, 3},
        {"a lower level chosen from the map", 3, 4, 1, 4, false, 3},
        {"save flag off", 3, 3, 0, 3, false, 3},
        {"saved level below the chosen one", 3, 3, 1, 2, false, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The framework has already run SetUp once before the body, so each case closes that round
        // before opening its own. The last round is left for the framework's TearDown.
        TearDown();
        SetUp();
        prefs.SetInt("b", k.b);
        prefs.SetInt("j", k.j);
        prefs.SetInt("o", k.o);
        // A saved game of a recognisable shape: one brick numbered 77, 33 balls.
        prefs.SetInt("e", k.o > 0 ? k.o : 3);
        prefs.SetInt("f", 33);
        prefs.SetInt("d", 40);
        prefs.SetFloat("m", 1.5f);
        prefs.SetFloat("n", -5.6f);
        // Cells are stored last first: 0,77 comes back with 77 at index 0 of valuesDim. Two cells
        // also tell this board from a fresh one, which has 18.
        prefs.SetString("h", "0,1");
        prefs.SetString("i", "0,77");
        PlayGameControll* c = OpenPlay(k.level);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(PlayGameControll::levelPlaying, k.expectLevel);
        if (k.restored) {
            EXPECT_EQ(PlayGameControll::totalBall, 33);
            EXPECT_EQ(c->score, 40);
            EXPECT_EQ(c->posBallFirst, Vector2(1.5f, -5.6f));
            EXPECT_EQ(BallControll::posEnd, Vector2(1.5f, -5.6f));
            ASSERT_EQ(PlayGameControll::valuesDim->size(), 2u);
            EXPECT_EQ((*PlayGameControll::valuesDim)[0], 77);
        } else {
            EXPECT_EQ(PlayGameControll::totalBall, k.expectLevel == 3 ? 15 : 10);
            EXPECT_EQ(c->score, 0);
            EXPECT_EQ(PlayGameControll::valuesDim->size(), 18u);
        }
        // This holds even for the cases that began with j at 0, because starting a level saves it
        // at once.
        EXPECT_EQ(prefs.GetInt("j"), 1);
        EXPECT_EQ(prefs.GetInt("o"), k.expectLevel) << "a new save follows every start";
    }
}

TEST_F(StartupTest, OnlyLevelOneShowsTheTutorialAndTheBallBonusIsAdded) {
    prefs.SetInt("b", 2);
    AppInitInfo::InitInfo();
    PlayGameControll::levelPlaying = 2;
    // OpenPlay returns with the level already started, too late for the bonus. Loading the scene
    // by hand leaves a gap between the settings object appearing and Step running the start.
    SceneManager::LoadScene(scenes::kPlay);
    // The scene's own settings object, configured before the level starts.
    ASSERT_NE(RemoteSettingsHandler::remoteSettingsHandler, nullptr);
    RemoteSettingsHandler::remoteSettingsHandler->ball_bonus = 5;
    Step(2);
    PlayGameControll* c = PlayGameControll::instane;
    EXPECT_FALSE(c->tutorial->activeSelf());
    EXPECT_EQ(PlayGameControll::totalBall, 12 + 5);
    EXPECT_EQ(c->txtSllBallStart->text, "x12") << "the caption shows the count before the bonus";
}

TEST_F(StartupTest, StartPlayRestartsInPlaceAndLogsTheLevelEvents) {
    PlayGameControll* c = OpenPlay(1);
    c->score = 120;
    PlayGameControll::levelPlaying = 2;
    c->StartPlay();
    EXPECT_EQ(c->score, 0);
    EXPECT_EQ(PlayGameControll::totalBall, 12);
    EXPECT_EQ(c->txtStage->text, "Stage - 2");
    EXPECT_EQ(prefs.GetInt("o"), 2);
    // One pair of events comes from OpenPlay and one from the restart.
    auto events = Analytics::ReadAll(dataDir());
    std::vector<std::string> names;
    for (auto& e : events) names.push_back(e.event);
    EXPECT_EQ(names, (std::vector<std::string>{"game_play", "game_play_level", "game_play", "game_play_level"}));
}

TEST_F(StartupTest, StartPlayOfAChosenLevelNeverResumesItsSave) {
    PlayGameControll* c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    // A save of this very level in mid-play: what a resume would bring back.
    c->score = 120;
    PlayGameControll::totalBall = 44;
    c->SaveGame();
    // The resume rule would accept these three values for level 1. Without them the fresh start
    // below would prove nothing.
    ASSERT_EQ(prefs.GetInt("j"), 1);
    ASSERT_EQ(prefs.GetInt("o"), 1);
    ASSERT_EQ(prefs.GetInt("b"), 1);
    c->StartPlay();  // Replay, or Restart from the pause menu
    EXPECT_EQ(c->score, 0);
    EXPECT_EQ(PlayGameControll::totalBall, 10);
}

TEST_F(StartupTest, TheBallBonusIsAddedOnTheRestorePathToo) {
    // Whatever score the saved game holds: the bonus does not depend on it.
    for (int savedScore : {0, 250}) {
        SCOPED_TRACE(savedScore);
        TearDown();
        SetUp();
        prefs.SetInt("b", 2);
        prefs.SetInt("j", 1);
        prefs.SetInt("e", 2);
        prefs.SetInt("o", 2);
        prefs.SetInt("f", 33);
        prefs.SetInt("d", savedScore);
        prefs.SetString("h", "1");
        prefs.SetString("i", "5");
        AppInitInfo::InitInfo();
        PlayGameControll::levelPlaying = 2;
        SceneManager::LoadScene(scenes::kPlay);
        ASSERT_NE(RemoteSettingsHandler::remoteSettingsHandler, nullptr);
        RemoteSettingsHandler::remoteSettingsHandler->ball_bonus = 5;
        Step(2);
        ASSERT_NE(PlayGameControll::instane, nullptr);
        EXPECT_EQ(PlayGameControll::instane->score, savedScore);
        // This makes 38; the table's 12 for level 2 plays no part once a save is restored.
        EXPECT_EQ(PlayGameControll::totalBall, 33 + 5) << "the restored count plus the bonus";
        EXPECT_EQ(PlayGameControll::instane->txtStage->text, "Stage - 2") << "the restore names its level";
    }
}

TEST_F(StartupTest, InterstitialPlacementFollowsTheRatios) {
    PlayGameControll* c = OpenPlay(1);
    RemoteSettingsHandler& settings = *RemoteSettingsHandler::remoteSettingsHandler;
    struct Case {
        int before, after;
        int minBefore, maxBefore;  // out of 400 draws
    };
    // The chance of BEFORE is before / (before + after): 1 to 3 gives a quarter, about 100 of 400
    // draws, and 30 either way leaves room for chance. 0 to 0 has no sum to divide by and must not
    // give BEFORE.
    for (Case k : {Case{1, 3, 70, 130}, Case{0, 5, 0, 0}, Case{0, 0, 0, 0}, Case{5, 0, 400, 400}}) {
        settings.inters_ads_before_ratio = k.before;
        settings.inters_ads_after_ratio = k.after;
        int before = 0;
        for (int i = 0; i < 400; ++i) {
            c->SetAdsAfterOrBefore();
            before += c->placementIntersAds == PlayGameControll::PlacementIntersAds::BEFORE;
        }
        EXPECT_GE(before, k.minBefore) << k.before << "/" << k.after;
        EXPECT_LE(before, k.maxBefore) << k.before << "/" << k.after;
    }
}

TEST_F(StartupTest, PausingOnAClearedBoardUnlocksTheNextLevelBeforeThePanelShows) {
    // All codes and numbers are zero, so the level opens with no bricks left and ButtonPause takes
    // it as won: b moves on to 2, and j drops to 0 so the finished board is not resumed.
    WriteLevel(1, "0,0.0,0");
    PlayGameControll* c = OpenPlay(1);
    c->ButtonPause();
    EXPECT_EQ(prefs.GetInt("b"), 2);
    EXPECT_EQ(prefs.GetInt("j"), 0);
    EXPECT_TRUE(c->panelPause->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1);
}

TEST_F(StartupTest, PausingWithBricksLeftOnlyPauses) {
    PlayGameControll* c = OpenPlay(1);
    c->ButtonPause();
    EXPECT_EQ(prefs.GetInt("b"), 1);
    // j stays 1, so the paused game can still be resumed.
    EXPECT_EQ(prefs.GetInt("j"), 1);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace bv::test
