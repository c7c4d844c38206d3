// Cell positions, the first placement, maximum score, score steps and stars.
#include <map>
#include <string>
#include <vector>

#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "scenes/SceneData.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {
namespace {

// The values are copied out during the scan, so an entry keeps its number and place even if the
// board changes afterwards.
struct Placed {
    std::string pool;
    int value;
    Vector2 at;
};

// Every active board cell by its cell index.
std::map<int, Placed> Board() {
    // Keyed by stt, so two active objects claiming one cell leave a single entry, and size()
    // counts distinct cells rather than objects.
    std::map<int, Placed> out;
    // Every child of the manager must carry an ObjectPooler, as the loop goes straight to its
    // list.
    for (Transform* child : PoolerManager::Instance->transform().children()) {
        auto* pool = child->gameObject().GetComponent<ObjectPooler>();
        for (GameObject* go : pool->PooledObjects) {
            // Objects not in use stay in the pool's list, so being active is what marks one as on
            // the board.
            if (!go->activeInHierarchy()) continue;
            if (auto* item = go->GetComponent<Item>())
                out[item->stt] = {child->gameObject().name(), item->value, go->transform().position().xy()};
        }
    }
    return out;
}

class BoardLayoutTest : public PlaySceneFixture {};

TEST_F(BoardLayoutTest, CellPositionsRunFromXstartTowardsMinusXRowByRow) {
    WriteBallStarting("10");
    WriteLevel(1, Filled(9, 1, 1));
    PlayGameControll* c = OpenPlay(1);
    ASSERT_EQ(c->positionSpawnItem.size(), 81u);
    EXPECT_EQ(c->positionSpawnItem[0], Vector2(scene::kXstart, scene::kYstart));
    EXPECT_NEAR(c->positionSpawnItem[8].x, scene::kXstart - 8 * scene::kColumnPitch, 1e-5);
    // The index is row * 9 + column: cell 8 ends row 0, cell 9 opens row 1, and cell 80 is row 8,
    // column 8.
    EXPECT_NEAR(c->positionSpawnItem[9].y, scene::kYstart + scene::kRowPitch, 1e-5);
    EXPECT_NEAR(c->positionSpawnItem[80].y, scene::kYstart + 8 * scene::kRowPitch, 1e-5);
    auto board = Board();
    // The size is asserted first because board[i] below would quietly add an empty entry for a
    // missing cell.
    ASSERT_EQ(board.size(), 81u);
    for (int i = 0; i < 81; ++i) {
        EXPECT_NEAR(board[i].at.x, c->positionSpawnItem[static_cast<size_t>(i)].x, 1e-4) << i;
        EXPECT_NEAR(board[i].at.y, c->positionSpawnItem[static_cast<size_t>(i)].y, 1e-4) << i;
    }
}

TEST_F(BoardLayoutTest, FirstPlacementCoversAtMostEightyOneCells) {
    struct Case {
        int cells;
        int loaded;
    };
    for (Case k : {Case{81, 81}, Case{90, 81}, Case{40, 40}}) {
        // SetUp has already run once for the test, so each case closes that scene before opening
        // its own; the last one is closed by the framework.
        TearDown();
        SetUp();
        std::string codes, numbers;
        for (int i = 0; i < k.cells; ++i) {
            codes += std::string(i ? "," : "") + "1";
            numbers += std::string(i ? "," : "") + "2";
        }
        WriteBallStarting("10");
        WriteLevel(1, codes + "." + numbers);
        PlayGameControll* c = OpenPlay(1);
        EXPECT_EQ(c->loaded, k.loaded) << k.cells;
        auto board = Board();
        EXPECT_EQ(static_cast<int>(board.size()), k.loaded) << k.cells;
        if (k.cells == 40) {
            EXPECT_TRUE(board.count(39));
            EXPECT_FALSE(board.count(40));
        }
    }
}

TEST_F(BoardLayoutTest, CodesChooseTheirPoolAndDoubledSquaresShowTwiceTheNumber) {
    // Reading order: the last element is cell 0.
    WriteBallStarting("10");
    // The "1.0" in the middle is no decimal: 1 is the code of cell 0 and 0 the number of cell 10.
    // Read from the right, cell 1 has code 2 and number 7, hence the 14 below.
    WriteLevel(1, "11,6,5,4,3,10,9,8,7,2,1.0,1,1,1,1,1,1,1,1,7,3");
    PlayGameControll* c = OpenPlay(1);
    auto board = Board();
    const std::map<int, std::string> pools = {
        {0, "squarePooler"}, {1, "squarePooler"}, {2, "squareHorizontalBomPooler"},
        {3, "squareVerticalBomPooler"}, {4, "squareCrossBomPooler"}, {5, "squareSquareBomPooler"},
        {6, "triangleBottomLeftPooler"}, {7, "triagleBottomRightPooler"}, {8, "triagleTopRightPooler"},
        {9, "triagleTopLeftPooler"}};
    for (auto& [cell, pool] : pools) EXPECT_EQ(board[cell].pool, pool) << cell;
    EXPECT_EQ(board[0].value, 3);
    EXPECT_EQ(board[1].value, 14) << "code 2 doubles its number";
    EXPECT_FALSE(board.count(10)) << "code 11 places nothing";
    EXPECT_EQ(c->totalBricks, 11) << "but it still counts";
}

TEST_F(BoardLayoutTest, PoolsHoldTheDensestTenRowsAndEveryBallTheLevelCanGiveFromTheStart) {
    // 30 rows: rows 10 to 19 full of squares (90 in any ten rows that hold
    // them all), a square here and there elsewhere, 12 extra-ball pickups.
    std::vector<int> cells(9 * 30, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const size_t row = i / 9;
        // Shifting the ten-row window off rows 10 to 19 loses nine squares per row and gains one
        // or two, so 90 is the densest count.
        if (row >= 10 && row < 20) cells[i] = 1;
        else if (i % 7 == 0) cells[i] = 1;
    }
    // The pickups take the even cells 2 to 24, clear of the full rows. Cell 14 loses its square to
    // one, which leaves 115 squares in the level, well over the limit of 95 below.
    for (size_t i = 1; i <= 12; ++i) cells[i * 2] = 21;
    std::string codes, numbers;
    // The test comes before the decrement, so the unsigned k reaches 0 in the body without
    // wrapping, and cell 0 gets no comma after it.
    for (size_t k = cells.size(); k-- > 0;) {  // reading order: the last element is cell 0
        codes += std::to_string(cells[k]) + (k ? "," : "");
        numbers += std::string(cells[k] ? "3" : "0") + (k ? "," : "");
    }
    WriteBallStarting("10");
    WriteLevel(1, codes + "." + numbers);
    ASSERT_NE(OpenPlay(1), nullptr);
    PoolerManager* pools = PoolerManager::Instance;
    EXPECT_GE(pools->squarePooler->PooledObjects.size(), 90u) << "ten full rows, made before the first volley";
    EXPECT_LE(pools->squarePooler->PooledObjects.size(), 95u) << "and not a whole level's worth";
    EXPECT_GE(pools->plusBallPooler->PooledObjects.size(), 12u);
    // Ten starting balls and twelve pickups, twice over for the balls skill.
    EXPECT_GE(pools->ballPooler->PooledObjects.size(), 44u);
}

TEST_F(BoardLayoutTest, MaximumScoreByLevel) {
    WriteBallStarting("10");
    WriteLevel(1, "1.1");
    PlayGameControll* c = OpenPlay(1);
    struct Case {
        int level;
        int totalBricks;
        int maxScore;
    };
    // Level 1 gives 30 despite its 99 bricks, while at level 6 the brick count decides: going from
    // 10 to 11 lifts the maximum from 280 to 360.
    for (Case k : {Case{0, 5, 0}, Case{-2, 5, 0}, Case{1, 99, 30}, Case{2, 0, 60}, Case{3, 0, 270}, Case{4, 0, 550},
                   Case{5, 0, 780}, Case{6, 10, 280}, Case{6, 11, 360}, Case{40, 0, 30}}) {
        PlayGameControll::levelPlaying = k.level;
        c->totalBricks = k.totalBricks;
        c->CalculateMaxScore();
        EXPECT_EQ(c->maxScore, k.maxScore) << "level " << k.level << " bricks " << k.totalBricks;
    }
}

TEST_F(BoardLayoutTest, EachBrickOfAVolleyScoresTenMoreAndStarsComeAtTheirThresholds) {
    WriteBallStarting("10");
    WriteLevel(1, "1.1");
    PlayGameControll* c = OpenPlay(1);
    c->maxScore = 280;  // level 6 with ten cells
    c->score = 0;
    c->star = 0;
    c->baseScore = 10;
    // The step grows by ten with each call: 10 + 20 + 30 + 40 = 100. The first star arrives here
    // without a call to SetStar from the test.
    for (int i = 0; i < 4; ++i) c->CalculateScore();
    EXPECT_EQ(c->score, 100);
    EXPECT_EQ(c->star, 1);
    c->score = 195;
    c->SetStar();
    EXPECT_EQ(c->star, 1);
    // The second star needs 70 % of the maximum: 0.7 * 280 = 196, so 195 was one point short.
    c->score = 196;
    c->SetStar();
    EXPECT_EQ(c->star, 2);
    EXPECT_EQ(PlayGameControll::StarNum, 2);
    c->score = 280;
    c->SetStar();
    EXPECT_EQ(c->star, 3);

    // All three stars in one call, and the bar runs towards the ratio.
    c->maxScore = 30;
    // 300 out of 30 is a ratio of 10, far past full, which is why the bar has to be clamped.
    c->score = 300;
    c->star = 0;
    c->imgRunStar->fillAmount = 0;
    c->SetStar();
    EXPECT_EQ(c->star, 3);
    EXPECT_EQ(PlayGameControll::StarNum, 3);
    EXPECT_GT(c->imgRunStar->fillAmount, 0.05f) << "the bar starts moving at once";
    Step(240);
    EXPECT_FLOAT_EQ(c->imgRunStar->fillAmount, 1.0f) << "the bar fills, clamped at full";
}

}  // namespace
}  // namespace bv::test
