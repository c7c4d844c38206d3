// What the rocket and the removal skills do to the board.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "profile/AppInitInfo.h"
#include "skills/OptionsControl.h"
#include "skills/SkillFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

// Cells are numbered nine to a row, the numbering the bricks' stt and the board arrays use: row 4,
// slot 1 is 4 * 9 + 1 = 37. The slot comes back as stt % 9.
int CellIndex(int row, int slot) { return row * 9 + slot; }

// Broken bricks are inactive and so have no entry, which lets one map comparison check both which
// bricks survive and what number each still shows.
std::map<int, int> ValuesByCell() {
    std::map<int, int> out;
    for (const PlacedBrick& b : ActiveBricks()) out[b.stt] = b.value;
    return out;
}

// The active objects of a pool, by position.
std::vector<Vector3> ActivePositions(ObjectPooler* pool) {
    // A pool keeps its used objects for the next request, so the inactive ones have to be left
    // out.
    std::vector<Vector3> out;
    for (GameObject* go : pool->PooledObjects)
        if (go->activeSelf()) out.push_back(go->transform().position());
    return out;
}

// A blast from the vertical pool clears a column and one from the horizontal pool clears a row;
// the tests read where a skill struck from the active objects of these two pools.
class SkillEffectsTest : public SkillFixture {
protected:
    ObjectPooler* Columns() { return PoolerManager::Instance->effectBoomVerticalPooler; }
    ObjectPooler* Rows() { return PoolerManager::Instance->effectBoomHorizontalPooler; }
};

// The largest number is 30, so every brick loses 10: 30 becomes 20, 12 becomes 2, 11 becomes 1,
// and 7 drops below one and breaks.
TEST_F(SkillEffectsTest, RocketTakesAThirdOfTheLargestNumberOffEveryBrick) {
    Open({.rocket = 2}, {{4, 1, 30}, {4, 4, 12}, {5, 7, 7}, {6, 2, 11}});
    ASSERT_EQ(PlayGameControll::brickNumMax, 30);
    const float rootY = RootY();
    const int scoreBefore = c->score;

    Press("SkillRocket");
    ASSERT_TRUE(bar->rocket_move);
    EXPECT_TRUE(PlayGameControll::isRocket) << "aiming is refused while the rocket flies";
    ASSERT_NE(bar->image_rocket, nullptr);
    EXPECT_TRUE(bar->image_rocket->activeSelf());
    const Vector3 start = bar->startPos;
    // The stock of 2 fell to 1 at the first press, so a second press that counted would leave 0.
    bar->ButtonRocket();  // a second press while it flies is ignored
    EXPECT_EQ(AppInitInfo::rocketNum, 1);

    // 600 frames are 10 seconds of play, the most the flight may take.
    ASSERT_TRUE(StepUntil([&] { return !bar->rocket_move; }, 600));
    EXPECT_FALSE(bar->image_rocket->activeSelf());
    EXPECT_EQ(bar->image_rocket->transform().position(), start);
    GameObject* burst = GameObject::Find("MagicNovaYellow");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(burst->transform().position().y, 1.0f, 1e-4);

    WaitSkillTurn();
    const std::map<int, int> values = ValuesByCell();
    // Cell (5, 7) is missing here because its brick broke; the board arrays are checked separately
    // below, as they must agree with the brick objects.
    EXPECT_EQ(values, (std::map<int, int>{{CellIndex(4, 1), 20}, {CellIndex(4, 4), 2}, {CellIndex(6, 2), 1}}));
    EXPECT_EQ((*PlayGameControll::keysDim)[CellIndex(5, 7)], 0) << "the brick at 7 broke";
    EXPECT_EQ((*PlayGameControll::valuesDim)[CellIndex(4, 1)], 20);
    EXPECT_GT(c->score, scoreBefore);
    EXPECT_EQ(RootY(), rootY) << "a skill turn with bricks left does not move the board";
}

// A third of 2 rounds down to 0, so both bricks keep their numbers, yet the turn must still end.
TEST_F(SkillEffectsTest, RocketOnALevelTopingAtTwoLowersNothingAndKeepsTheBoard) {
    Open({.rocket = 1}, {{4, 1, 2}, {5, 3, 1}});
    ASSERT_EQ(PlayGameControll::brickNumMax, 2);
    const float rootY = RootY();
    Press("SkillRocket");
    WaitSkillTurn();
    EXPECT_TRUE(c->ballEnd) << "the turn ended";
    EXPECT_EQ(ValuesByCell(), (std::map<int, int>{{CellIndex(4, 1), 2}, {CellIndex(5, 3), 1}}));
    EXPECT_EQ(RootY(), rootY);
}

// The columns hold 3, 1 and 2 bricks. A draw by brick instead of by column would give about 300,
// 100 and 200 blasts, well outside the 200 ± 45 accepted here.
TEST_F(SkillEffectsTest, RemoveOneBlastsEachColumnWithEqualChance) {
    // Columns at x = 2.2, 0 and -2.2, with different numbers of bricks.
    Open({}, {{3, 2, 9}, {4, 2, 9}, {5, 2, 9}, {3, 4, 9}, {6, 6, 9}, {7, 6, 9}});
    std::map<int, int> byColumn;  // x in tenths -> times blasted
    constexpr int kDraws = 600;
    for (int seed = 1; seed <= kDraws; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        bar->RandomDestoryColumn();
        const std::vector<Vector3> blasts = ActivePositions(Columns());
        ASSERT_EQ(blasts.size(), 1u) << "seed " << seed;
        EXPECT_NEAR(blasts[0].y, 0.59f, 1e-4);
        // Rounding to whole tenths keeps float noise from splitting one column over two keys.
        ++byColumn[static_cast<int>(std::lround(blasts[0].x * 10))];
        Columns()->DisableAllObject();  // before any physics step: nothing breaks
    }
    // The size has to be read before the loop below, because operator[] adds an entry for a column
    // that was never hit.
    EXPECT_EQ(byColumn.size(), 3u);
    for (int x : {22, 0, -22}) {
        SCOPED_TRACE("column " + std::to_string(x));
        // For 600 draws at one in three the deviation is sqrt(600 * 1/3 * 2/3), about 11.5. The
        // seeds are fixed, so the result repeats from run to run.
        EXPECT_NEAR(byColumn[x], kDraws / 3, 45);  // about 4 standard deviations
    }
    EXPECT_TRUE(PlayGameControll::isRocket);
    WaitSkillTurn();
    EXPECT_EQ(ActiveBricks().size(), 6u);
}

class RemoveOneInPlayTest : public SkillEffectsTest, public ::testing::WithParamInterface<uint64_t> {};

// The expected board is worked out from the blast that appeared, so the test holds whichever
// column a seed picks. The 40 among the nines shows that a brick's number does not protect it.
TEST_P(RemoveOneInPlayTest, ClearsExactlyTheChosenColumnAndKeepsTheBoard) {
    const std::vector<BrickAt> board = {{3, 2, 9}, {4, 2, 40}, {3, 4, 9}, {5, 4, 9}, {6, 6, 9}};
    Open({.removeone = 1}, board);
    const float rootY = RootY();
    Random::Seed(GetParam());
    Press("SkillRemoveOne");
    const std::vector<Vector3> blasts = ActivePositions(Columns());
    ASSERT_EQ(blasts.size(), 1u);
    const float x = blasts[0].x;
    WaitSkillTurn();
    // Neighbouring slots are 1.1 apart in x, so a tolerance of 0.05 cannot take in the next
    // column.
    std::set<int> expected;
    for (const BrickAt& b : board)
        if (std::fabs(GridPosition(b.row, b.slot).x - x) > 0.05f) expected.insert(CellIndex(b.row, b.slot));
    std::set<int> left;
    for (const PlacedBrick& p : ActiveBricks()) left.insert(p.stt);
    EXPECT_EQ(left, expected);
    // Without this, a blast that lined up with no column would expect the whole board to stay, and
    // the comparison above would pass.
    EXPECT_LT(left.size(), board.size());
    EXPECT_EQ(RootY(), rootY);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RemoveOneInPlayTest, ::testing::Values(3u, 11u, 29u));

// If the column at x = 2.2 is drawn, its three bricks go and (3, 6) goes with the lowest row,
// leaving (5, 6), (4, 4) and (6, 4).
TEST_F(SkillEffectsTest, RemoveTwoAlsoClearsTheLowestRow) {
    // Lowest row 3 holds bricks in columns x = 2.2 and -2.2.
    const std::vector<BrickAt> board = {{3, 2, 9}, {4, 2, 9}, {5, 2, 9}, {3, 6, 9},
                                        {5, 6, 9}, {4, 4, 9}, {6, 4, 9}};
    Open({.removetwo = 1}, board);
    const float rootY = RootY();
    Random::Seed(7);
    Press("SkillRemoveTwo");
    const std::vector<Vector3> columns = ActivePositions(Columns());
    const std::vector<Vector3> rows = ActivePositions(Rows());
    ASSERT_EQ(columns.size(), 1u);
    ASSERT_EQ(rows.size(), 1u);
    // Only the height is used, so any slot of row 3 would do.
    const float lowestY = GridPosition(3, 0).y;
    EXPECT_NEAR(rows[0].y, lowestY, 0.051f);
    EXPECT_NEAR(rows[0].x, 0.0f, 1e-4);
    EXPECT_NEAR(bar->minY, lowestY, 0.051f);

    WaitSkillTurn();
    std::set<int> expected;
    for (const BrickAt& b : board) {
        const bool inColumn = std::fabs(GridPosition(b.row, b.slot).x - columns[0].x) < 0.05f;
        if (!inColumn && b.row != 3) expected.insert(CellIndex(b.row, b.slot));
    }
    std::set<int> left;
    for (const PlacedBrick& p : ActiveBricks()) left.insert(p.stt);
    EXPECT_EQ(left, expected);
    EXPECT_EQ(RootY(), rootY);
}

// The stored check still lists the column at x = 2.2 after its bricks are gone. With two columns
// in the draw, 40 seeds would almost surely hit it at least once if it were not skipped.
TEST_F(SkillEffectsTest, RemovalSkipsBricksBrokenSinceTheLastBoardCheck) {
    Open({}, {{3, 2, 9}, {4, 2, 9}, {3, 6, 9}});
    c->GetHits();  // the check stored at the start of the turn
    // Balls break the column at x = 2.2 during the volley.
    for (const PlacedBrick& b : ActiveBricks())
        if (b.stt % 9 == 2) b.object->SetActive(false);
    for (int seed = 1; seed <= 40; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        bar->RandomDestoryColumn();
        const std::vector<Vector3> blasts = ActivePositions(Columns());
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_NEAR(blasts[0].x, GridPosition(0, 6).x, 0.05f) << "seed " << seed;
        EXPECT_NEAR(bar->minY, GridPosition(3, 0).y, 0.051f);
        Columns()->DisableAllObject();
    }

    // With every brick broken the paid skill finds nothing: no blast, no turn end.
    for (const PlacedBrick& b : ActiveBricks()) b.object->SetActive(false);
    // The column draws above leave this flag set; clearing it lets the last check show that the
    // empty skill did not start a turn.
    PlayGameControll::isRocket = false;
    bar->RandomDestoryTwo();
    EXPECT_TRUE(ActivePositions(Columns()).empty());
    EXPECT_TRUE(ActivePositions(Rows()).empty());
    EXPECT_FALSE(PlayGameControll::isRocket);
}

}  // namespace
}  // namespace bv::test
