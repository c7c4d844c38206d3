// Level and stored numbers at the 32-bit limits: doubling, hitting, scoring,
// rewarding, counting balls and unlocking stop at the limit with a log line
// instead of wrapping (undefined behaviour, caught by the sanitizer build).
#include <gtest/gtest.h>

#include <limits>

#include "actors/Item.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "profile/StoredProgress.h"
#include "support/PlaySceneFixture.h"
#include "turn/EndPanels.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

class NumberLimits : public PlaySceneFixture {
protected:
    // Uses a non-fatal check because the fatal ones cannot be used in a function that returns a
    // value. Callers must assert on the result before they use it.
    PlayGameControll* Open(const std::string& level) {
        WriteBallStarting("10");
        WriteLevel(1, level);
        PlayGameControll* c = OpenPlay(1);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // The one brick of the board; fails the test (not the binary) when there is none.
    static Item* OnlyBrick() {
        const std::vector<PlacedBrick> bricks = ActiveBricks();
        if (bricks.size() != 1) {
            ADD_FAILURE() << bricks.size() << " bricks on the board, expected 1";
            return nullptr;
        }
        Item* item = bricks[0].object->GetComponent<Item>();
        if (!item) ADD_FAILURE() << "the brick has no Item";
        return item;
    }
};

TEST_F(NumberLimits, ADoubledNumberPastHalfTheRangeStopsAtTheLimit) {
    // The capture must exist before the level opens, since the doubling happens during placement.
    // Twice 1500000000 is 3000000000, above the limit of 2147483647.
    LogCapture log;
    ASSERT_NE(Open("2.1500000000"), nullptr);
    Item* brick = OnlyBrick();
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->value, kMax);
    EXPECT_EQ(log.CountContaining("does not fit"), 1) << log.Text();
}

TEST_F(NumberLimits, ABoardFullOfDoubledNumbersThatDoNotFitLogsOneLineWithACount) {
    // 81 cells (a saved board or a level alike), each a doubled brick near the limit.
    std::string codes, numbers;
    for (int i = 0; i < 81; ++i) {
        codes += (i ? "," : "") + std::string("2");
        numbers += (i ? "," : "") + std::to_string(kMax - i);
    }
    LogCapture log;
    ASSERT_NE(Open(codes + "." + numbers), nullptr);
    EXPECT_EQ(ActiveBricks().size(), 81u);
    for (const PlacedBrick& b : ActiveBricks()) EXPECT_EQ(b.object->GetComponent<Item>()->value, kMax);
    EXPECT_EQ(log.CountContaining("does not fit"), 1) << log.Text();
    EXPECT_TRUE(log.Contains("(and 80 more cells like it)")) << log.Text();
}

// Subtracting one from the lowest int would overflow, so the hit has to break the brick without
// wrapping its number round to a large positive one.
TEST_F(NumberLimits, ABrickAtTheLowestNumberBreaksAtItsFirstHit) {
    ASSERT_NE(Open("1.-2147483648"), nullptr);
    Item* brick = OnlyBrick();
    ASSERT_NE(brick, nullptr);
    ASSERT_EQ(brick->value, kMin);
    brick->TakeDamage();
    EXPECT_FALSE(brick->gameObject().activeSelf());
    EXPECT_EQ((*PlayGameControll::keysDim)[0], 0) << "the record shows it broken";
}

TEST_F(NumberLimits, ScoreRewardsBallsAndUnlocksStopAtTheLimit) {
    PlayGameControll* c = Open("1.5");
    ASSERT_NE(c, nullptr);
    LogCapture log;

    // Five below the limit, the first step of ten already passes it. The second call starts at the
    // limit and must neither wrap nor log again.
    c->score = kMax - 5;
    c->baseScore = 10;
    c->CalculateScore();
    c->CalculateScore();
    EXPECT_EQ(c->score, kMax);
    EXPECT_EQ(log.CountContaining("SCORE: "), 1) << log.Text();

    PlayGameControll::totalBall = kMax - 3;
    c->ComepleteAddBall(1);
    EXPECT_EQ(PlayGameControll::totalBall, kMax);
    // Half the limit is 1073741823, and three times that is 3221225469, so tripling has to stop at
    // the limit.
    PlayGameControll::totalBall = kMax / 2;
    c->ComepleteAddBall(2);  // the balls skill triples the count
    EXPECT_EQ(PlayGameControll::totalBall, kMax);

    // The win reward must stop at the limit both in the running count and in the stored one, so
    // both are read after the step.
    AppInitInfo::bricks = kMax - 5;
    EndPanels::ShowEndgame(true);
    Step();
    EXPECT_EQ(AppInitInfo::bricks, kMax);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt(AppInitInfo::BRICK_NUMBER), kMax);

    // Starts from a low value so the write is visible. Unlocking after the last level would ask
    // for kMaxLevel + 1, which is held at kMaxLevel and logged.
    PlayerPrefs::Instance().SetInt("b", 5);
    progress::UnlockAfter(progress::kMaxLevel);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("b"), progress::kMaxLevel);
    EXPECT_EQ(log.CountContaining("PROGRESS: "), 1) << log.Text();
    progress::UnlockAfter(progress::kMaxLevel - 1);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("b"), progress::kMaxLevel) << "never lowered";
}

}  // namespace
}  // namespace bv::test
