#pragma once
// The bot's look-ahead: a cheap model of one volley. Each ball is traced in
// turn from the launch point along the aim (straight lines between bounces
// off the walls, the top and the bricks, no physics engine), hits take
// points off the bricks it meets, broken bombs blast their row, column or
// area, lasers strike their lanes and extra-ball pickups are taken. The plan
// that leaves the board safest and breaks the most wins.
//
// Pure functions over a plain board copy: the bot fills it from the scene,
// tests fill it by hand.
#include <vector>

#include "platform/engine/Math.h"

namespace bv::aim {

enum class BrickShape { Square, BottomLeft, BottomRight, TopRight, TopLeft };
enum class Blast { None, Row, Column, Cross, Area };
enum class PickupKind { PlusBall, LaserRow, LaserColumn, LaserCross, Deflector };

struct BoardBrick {
    Vector2 centre;
    int hits = 1;  // points left
    BrickShape shape = BrickShape::Square;
    Blast blast = Blast::None;
};

struct BoardPickup {
    Vector2 centre;
    PickupKind kind = PickupKind::PlusBall;
};

struct BoardModel {
    std::vector<BoardBrick> bricks;
    std::vector<BoardPickup> pickups;
    Vector2 launch{0, -5.6f};
    int balls = 1;
};

struct VolleyOutcome {
    int damage = 0;           // points taken off bricks
    int broken = 0;           // bricks broken or blasted
    int ballsGained = 0;      // extra-ball pickups taken
    int frontLeft = 0;        // bricks left in the lowest grid row (they end the level next advance)
    int nearLeft = 0;         // bricks left in the row above it
    int bricksLeft = 0;
    float score = 0;          // higher is better
};

struct AimPlan {
    float angleDegrees = 90;  // 0 = along +x, 90 = straight up, 180 = along -x
    Vector2 direction{0, 1};
    VolleyOutcome outcome;
};

// Plays one volley along `direction` (any length) on a copy of the board.
// A ball that starts a segment where the ball before it did, heading the
// same way, with the same bricks standing, is taken along that ball's path
// instead of being swept against every brick again (`reusePaths`; false
// sweeps every segment afresh, for tests: the outcome is the same).
VolleyOutcome PredictVolley(const BoardModel& board, Vector2 direction, bool reusePaths = true);

// A point on the aim that the touch pad takes: above the aiming limit and on
// the screen, below the top bar. False when no such point exists (a flat
// angle towards the near wall).
bool TouchPointFor(Vector2 launch, Vector2 direction, Vector2& out);

// Tries a fan of touchable launch angles between `minDegrees` and 180 - `minDegrees`
// and returns the best; ties go to the angle tried first, so a board always
// gives the same plan.
AimPlan BestAim(const BoardModel& board, float minDegrees = 8.0f);

// Grid row (0 = the lowest, the one that loses on the next advance) of a
// world height.
int RowOf(float y);

}  // namespace bv::aim
