// The bot's volley model on small hand-made boards: what one volley along an
// aim is predicted to hit, break, blast and collect, and which aim it picks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/AimPredictor.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

using aim::Blast;
using aim::BoardBrick;
using aim::BoardModel;
using aim::BoardPickup;
using aim::BrickShape;
using aim::PickupKind;

// Cell centre of grid column slot `col` (0 = the leftmost on screen) in grid row `row`.
Vector2 Cell(int col, int row) {
    return {-scene::kXstart + static_cast<float>(col) * scene::kColumnPitch,
            scene::kYstart + static_cast<float>(row) * scene::kRowPitch};
}

BoardModel Board(int balls, std::vector<BoardBrick> bricks, std::vector<BoardPickup> pickups = {}) {
    BoardModel b;
    b.balls = balls;
    b.launch = {Cell(4, 0).x, scene::kLaunchY};
    b.bricks = std::move(bricks);
    b.pickups = std::move(pickups);
    return b;
}

TEST(AimPredictorTest, OneVolleyStraightUp) {
    struct Case {
        const char* name;
        BoardModel board;
        int damage, broken, ballsGained, bricksLeft;
    };
    const Case cases[] = {
        // Each ball hits the brick above once and comes straight back.
        {"every ball takes a point", Board(5, {{Cell(4, 3), 20}}), 5, 0, 0, 1},
        {"the brick breaks and the rest fly on to the top", Board(5, {{Cell(4, 3), 3}}), 3, 1, 0, 0},
        {"a brick beside the lane is untouched", Board(5, {{Cell(3, 3), 9}}), 0, 0, 0, 1},
        // The row bomb's blast takes its whole row, whatever their numbers.
        {"a row bomb blasts its row",
         Board(2, {{Cell(4, 2), 1, BrickShape::Square, Blast::Row}, {Cell(0, 2), 50}, {Cell(8, 2), 50}, {Cell(0, 5), 50}}),
         1, 3, 0, 1},
        {"a column bomb blasts its column",
         Board(1, {{Cell(4, 2), 1, BrickShape::Square, Blast::Column}, {Cell(4, 6), 50}, {Cell(3, 6), 50}}), 1, 2, 0,
         1},
        // Balls pass through pickups: the first one is taken, the laser fires for each ball.
        {"the extra ball is taken once", Board(3, {}, {{Cell(4, 4), PickupKind::PlusBall}}), 0, 0, 1, 0},
        // Each ball passes it on the way up and again on the way down.
        {"a row laser strikes its row for every pass",
         Board(3, {{Cell(0, 4), 10}, {Cell(8, 4), 10}}, {{Cell(4, 4), PickupKind::LaserRow}}), 12, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const aim::VolleyOutcome o = aim::PredictVolley(c.board, {0, 1});
        EXPECT_EQ(o.damage, c.damage);
        EXPECT_EQ(o.broken, c.broken);
        EXPECT_EQ(o.ballsGained, c.ballsGained);
        EXPECT_EQ(o.bricksLeft, c.bricksLeft);
    }
}

TEST(AimPredictorTest, BouncesOffWallsAndSlopes) {
    // Aimed at the left wall, the ball comes off it into the brick on the far
    // side of the board's middle column... a straight shot would miss it.
    const Vector2 launch{0, scene::kLaunchY};
    const Vector2 wall{-(scene::kWallInnerX - scene::kBallRadius), 0};
    const Vector2 target = Cell(2, 6);
    // Mirror the target in the wall and aim at the mirror image.
    const Vector2 mirrored{2 * wall.x - target.x, target.y};
    BoardModel board = Board(1, {{target, 10}});
    board.launch = launch;
    EXPECT_EQ(aim::PredictVolley(board, mirrored - launch).damage, 1);
    EXPECT_EQ(aim::PredictVolley(board, target - launch + Vector2{3, 0}).damage, 0);

    // A bottom-right triangle's slope sends a ball coming straight up off to
    // the left, into the brick beside it; a square sends it back down.
    BoardModel slope = Board(1, {{Cell(4, 3), 10, BrickShape::TopLeft}, {Cell(0, 3), 10}});
    const aim::VolleyOutcome o = aim::PredictVolley(slope, {0, 1});
    EXPECT_EQ(o.damage, 2) << "the slope, then the brick at the left end of the row";
    BoardModel flat = Board(1, {{Cell(4, 3), 10}, {Cell(0, 3), 10}});
    EXPECT_EQ(aim::PredictVolley(flat, {0, 1}).damage, 1);
}

TEST(AimPredictorTest, BestAimSavesTheLowestRowFirst) {
    // A weak brick in the lowest row far to the left and a big one straight
    // above: the plan must clear the one that would end the level.
    BoardModel board = Board(4, {{Cell(0, 0), 3}, {Cell(4, 4), 40}, {Cell(5, 4), 40}});
    const aim::AimPlan plan = aim::BestAim(board);
    EXPECT_EQ(plan.outcome.frontLeft, 0);
    EXPECT_EQ(aim::PredictVolley(board, {0, 1}).frontLeft, 1) << "straight up leaves it";
    // The same board gives the same plan.
    EXPECT_FLOAT_EQ(aim::BestAim(board).angleDegrees, plan.angleDegrees);
    // Every plan can be touched on the pad, above the aiming limit.
    Vector2 touch;
    ASSERT_TRUE(aim::TouchPointFor(board.launch, plan.direction, touch));
    EXPECT_GT(touch.y, scene::kAimLimitY);
}

TEST(AimPredictorTest, TouchPointsStayOnThePadAboveTheLimit) {
    const Vector2 nearRightWall{4.6f, scene::kLaunchY};
    Vector2 p;
    EXPECT_FALSE(aim::TouchPointFor(nearRightWall, {1, 0.1f}, p)) << "flat into the near wall";
    EXPECT_TRUE(aim::TouchPointFor(nearRightWall, {-1, 0.2f}, p)) << "across the board";
    EXPECT_GT(p.y, scene::kAimLimitY);
    EXPECT_GE(p.x, -5.3f);
    ASSERT_TRUE(aim::TouchPointFor(nearRightWall, {0, 1}, p));
    EXPECT_FLOAT_EQ(p.x, nearRightWall.x);
}

// Later balls of a volley reuse the path of the ball before them while no
// brick has broken; the outcome must be exactly that of sweeping every
// segment afresh, on boards where bricks break, blast and get struck by
// lasers mid-volley (so paths open up partway through the volley).
TEST(AimPredictorTest, ReusedPathsGiveTheSameOutcome) {
    struct Case {
        const char* name;
        int balls;
        int maxHits;  // bricks get 1..maxHits points
        int bricks, pickups;
    };
    const Case cases[] = {
        {"tough bricks: nothing breaks, every ball flies one path", 40, 400, 30, 2},
        {"weak bricks: paths open as they break", 60, 4, 30, 3},
        {"a bigger volley than the traced balls, mixed", 150, 40, 45, 4},
        {"a sparse board with lasers and extra balls", 25, 8, 8, 6},
    };
    const BrickShape shapes[] = {BrickShape::Square, BrickShape::Square, BrickShape::BottomLeft,
                                 BrickShape::BottomRight, BrickShape::TopRight, BrickShape::TopLeft};
    const Blast blasts[] = {Blast::None, Blast::None, Blast::None, Blast::Row, Blast::Column, Blast::Cross,
                            Blast::Area};
    const PickupKind kinds[] = {PickupKind::PlusBall, PickupKind::LaserRow, PickupKind::LaserColumn,
                                PickupKind::LaserCross, PickupKind::Deflector};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        for (int boardNo = 0; boardNo < 6; ++boardNo) {
            BoardModel board = Board(c.balls, {});
            std::vector<bool> taken(81, false);
            auto freeCell = [&] {
                for (;;) {
                    const int cell = static_cast<int>(rng() % 72) + 9;  // rows 1..8
                    if (!taken[static_cast<size_t>(cell)]) {
                        taken[static_cast<size_t>(cell)] = true;
                        return Cell(cell % 9, cell / 9);
                    }
                }
            };
            for (int i = 0; i < c.bricks; ++i)
                board.bricks.push_back({freeCell(), 1 + static_cast<int>(rng() % static_cast<unsigned>(c.maxHits)),
                                        shapes[rng() % 6], blasts[rng() % 7]});
            for (int i = 0; i < c.pickups; ++i) board.pickups.push_back({freeCell(), kinds[rng() % 5]});
            for (float deg = 10; deg <= 170; deg += 7.5f) {
                const float rad = deg * 3.14159265f / 180.0f;
                const Vector2 d{std::cos(rad), std::sin(rad)};
                const aim::VolleyOutcome fresh = aim::PredictVolley(board, d, false);
                const aim::VolleyOutcome reused = aim::PredictVolley(board, d, true);
                SCOPED_TRACE(testing::Message() << "board " << boardNo << ", " << deg << " degrees");
                EXPECT_EQ(reused.damage, fresh.damage);
                EXPECT_EQ(reused.broken, fresh.broken);
                EXPECT_EQ(reused.ballsGained, fresh.ballsGained);
                EXPECT_EQ(reused.frontLeft, fresh.frontLeft);
                EXPECT_EQ(reused.nearLeft, fresh.nearLeft);
                EXPECT_EQ(reused.bricksLeft, fresh.bricksLeft);
                EXPECT_EQ(reused.score, fresh.score);
            }
        }
    }
}

}  // namespace
}  // namespace bv::test
