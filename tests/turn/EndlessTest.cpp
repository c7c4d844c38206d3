// Endless mode on the real play screen: a generated row enters after every
// volley with numbers rising with the turn, the run ends on the losing line
// with its own panel, and the bests are kept apart from the levels' keys.
#include <gtest/gtest.h>

#include <numeric>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "screens/BackDeviceGame.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"
#include "turn/TurnFixture.h"
#include "platform/engine/SceneManager.h"
#include "scenes/SceneIndex.h"

namespace bv::test {
namespace {

constexpr int kPlusBall = 21;

class EndlessTest : public TurnFixture {
protected:
    void SetUp() override {
        TurnFixture::SetUp();
        WriteBallStarting("10");
        WriteLevel(1, Filled(9, 1, 5));  // never read by a run
    }
    void TearDown() override {
        EndlessRun::End();
        TurnFixture::TearDown();
    }
    void OpenRun(uint64_t seed) {
        EndlessRun::Begin(seed);
        c = OpenPlay(1);
        ASSERT_NE(c, nullptr);
    }
    static bool Showing(GameObject* go) { return go && go->activeInHierarchy(); }
};

int Sum(const std::array<int, 9>& a) { return std::accumulate(a.begin(), a.end(), 0); }

TEST_F(EndlessTest, GeneratedRowsBringOneExtraBallAndRisingNumbers) {
    uint64_t state = 42;
    double early = 0, late = 0;
    for (int turn = 1; turn <= 60; ++turn) {
        const EndlessRun::Row row = EndlessRun::MakeRow(turn, state);
        int plus = 0, bricks = 0;
        for (int slot = 0; slot < 9; ++slot) {
            const int code = row.codes[static_cast<size_t>(slot)];
            plus += code == kPlusBall ? 1 : 0;
            if (code >= 1 && code <= 10) {
                ++bricks;
                EXPECT_GE(row.numbers[static_cast<size_t>(slot)], 1);
            } else {
                EXPECT_EQ(row.numbers[static_cast<size_t>(slot)], 0) << "only bricks carry numbers";
            }
        }
        EXPECT_EQ(plus, 1) << "turn " << turn;
        EXPECT_GE(bricks, 2);
        if (turn <= 10) early += Sum(row.numbers);
        if (turn > 50) late += Sum(row.numbers);
    }
    EXPECT_GT(late, 4 * early) << "numbers rise with the turn";
    // The same seed draws the same rows.
    uint64_t a = 9, b = 9;
    EXPECT_EQ(EndlessRun::MakeRow(7, a).numbers, EndlessRun::MakeRow(7, b).numbers);
}

TEST_F(EndlessTest, ARowEntersAfterEveryVolley) {
    OpenRun(5);
    EXPECT_EQ(EndlessRun::Turn(), 1);
    EXPECT_EQ(static_cast<int>(PlayGameControll::keysDim->size()), 81);
    EXPECT_EQ(c->star, 0);
    ExpectBoardMatchesRecord("at the start");
    int lastMax = 0;
    for (int volley = 1; volley <= 4; ++volley) {
        EndVolley();
        EXPECT_EQ(EndlessRun::Turn(), volley + 1);
        ASSERT_EQ(static_cast<int>(PlayGameControll::keysDim->size()), 81 + 9 * volley);
        EXPECT_EQ(c->loaded, 81 + 9 * volley) << "the new row is on the board";
        ExpectBoardMatchesRecord("after volley " + std::to_string(volley));
        lastMax = PlayGameControll::brickNumMax;
    }
    EXPECT_GE(lastMax, 5) << "turn 5 numbers";
    EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
    EXPECT_FALSE(PlayerPrefs::Instance().HasKey("h")) << "a run is never saved as a level in progress";
}

TEST_F(EndlessTest, ARunNeverLoadsTheLevelsSavedGameAndARetryReplaysItsRows) {
    // A player on level 1 with a level-1 game saved: that board must not become the run's.
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 1);
    prefs.SetInt("j", 1);
    prefs.SetInt("e", 1);
    prefs.SetInt("o", 1);
    prefs.SetInt("f", 33);
    prefs.SetString("h", "3,3,3,3,3,3,3,3,3");
    prefs.SetString("i", "77,77,77,77,77,77,77,77,77");
    OpenRun(5);
    uint64_t state = 5;
    const EndlessRun::Row first = EndlessRun::MakeRow(1, state);
    ASSERT_EQ(static_cast<int>(PlayGameControll::keysDim->size()), 81);
    const std::vector<int> startKeys = *PlayGameControll::keysDim, startValues = *PlayGameControll::valuesDim;
    for (int slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(startKeys[static_cast<size_t>(72 + slot)], first.codes[static_cast<size_t>(slot)]) << slot;
        EXPECT_EQ(startValues[static_cast<size_t>(72 + slot)], first.numbers[static_cast<size_t>(slot)]) << slot;
    }
    EXPECT_NE(PlayGameControll::totalBall, 33);
    EXPECT_EQ(prefs.GetString("h"), "3,3,3,3,3,3,3,3,3") << "the level's save stays as it was";

    EndVolley();
    EndVolley();
    ASSERT_EQ(EndlessRun::Turn(), 3);
    // Restart from the pause panel: the same seed's rows again, from turn 1.
    Click("ButtonPause");
    Step();
    Click("ButRetry");
    Step();
    Click("RetryYes");
    Step(3);
    EXPECT_TRUE(EndlessRun::Active());
    EXPECT_EQ(EndlessRun::Turn(), 1);
    EXPECT_EQ(*PlayGameControll::keysDim, startKeys);
    EXPECT_EQ(*PlayGameControll::valuesDim, startValues);
    ExpectBoardMatchesRecord("after the retry");
    EndVolley();
    state = 5;
    EndlessRun::MakeRow(1, state);
    const EndlessRun::Row second = EndlessRun::MakeRow(2, state);
    ASSERT_EQ(static_cast<int>(PlayGameControll::keysDim->size()), 90);
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ((*PlayGameControll::keysDim)[static_cast<size_t>(81 + slot)], second.codes[static_cast<size_t>(slot)]);
}

TEST_F(EndlessTest, TheRunEndsOnTheLosingLineWithItsOwnPanel) {
    PlayerPrefs::Instance().SetInt("b", 7);
    PlayerPrefs::Instance().SetInt("j", 1);
    OpenRun(3);
    c->score = 1230;  // as if earned
    // Volleys that break nothing: the first row walks down to the line.
    for (int volley = 0; volley < 12 && !EndlessRun::Over(); ++volley) EndVolley();
    ASSERT_TRUE(EndlessRun::Over());
    EXPECT_TRUE(Showing(EndlessRun::panel));
    EXPECT_FALSE(Showing(c->panelEndgame));
    EXPECT_FALSE(Showing(c->panelContinue)) << "a run has no continue";
    EXPECT_EQ(EndlessRun::Turn(), 9) << "the first row takes eight advances to the lowest row, one more to the line";
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    EXPECT_EQ(prefs.GetInt(EndlessRun::kBestScoreKey), 1230);
    EXPECT_EQ(prefs.GetInt(EndlessRun::kBestTurnKey), 9);
    EXPECT_EQ(prefs.GetInt("b"), 7) << "the levels' progress is not touched";
    EXPECT_EQ(prefs.GetInt("j"), 1);
    EXPECT_EQ(prefs.GetInt("1"), 0) << "no stars";
    auto* score = GameObject::Find("txtEndlessScore");
    ASSERT_NE(score, nullptr);

    // Play again: a new run from turn 1, panel gone.
    Click("ButtonEndlessAgain");
    Step(3);
    EXPECT_FALSE(Showing(EndlessRun::panel));
    EXPECT_FALSE(EndlessRun::Over());
    EXPECT_EQ(EndlessRun::Turn(), 1);
    EXPECT_EQ(c->score, 0);
    EXPECT_TRUE(c->endTurn);
    // A worse run leaves the bests as they were.
    for (int volley = 0; volley < 12 && !EndlessRun::Over(); ++volley) EndVolley();
    ASSERT_TRUE(EndlessRun::Over());
    EXPECT_EQ(prefs.GetInt(EndlessRun::kBestScoreKey), 1230);
    EXPECT_EQ(prefs.GetInt(EndlessRun::kBestTurnKey), 9);
}

TEST_F(EndlessTest, TheHomeScreensClassicButtonOpensARunAndHomeEndsIt) {
    SceneManager::LoadScene(scenes::kHome);
    Step(3);
    ASSERT_EQ(SceneManager::activeSceneIndex(), scenes::kHome);
    Click("ButtonClassic");
    ASSERT_TRUE(StepUntil([] { return SceneManager::activeSceneIndex() == scenes::kPlay && PlayGameControll::instane; },
                          600));
    Step(3);  // the play screen starts
    c = PlayGameControll::instane;
    EXPECT_TRUE(EndlessRun::Active());
    EXPECT_EQ(EndlessRun::Turn(), 1);
    EXPECT_EQ(static_cast<int>(PlayGameControll::keysDim->size()), 81);
    for (int volley = 0; volley < 12 && !EndlessRun::Over(); ++volley) EndVolley();
    ASSERT_TRUE(Showing(EndlessRun::panel));
    // The back key on the run's panel goes home, like its Home button; the
    // next level opened from the map is a level again.
    BackKey();
    ASSERT_TRUE(StepUntil([] { return SceneManager::activeSceneIndex() == scenes::kHome; }, 120));
    EXPECT_FALSE(EndlessRun::Active());
}

}  // namespace
}  // namespace bv::test
