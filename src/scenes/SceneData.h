#pragma once
// The play screen's scene-data numbers, in world units (a cell is 1 x 1), all
// in one place. The 9 x 9 grid sits between the side walls; the launch line
// is at y = -5.6 and a touch must lie above y = -4.8 to aim.
#include "platform/engine/Math.h"

namespace bv::scene {

// Camera: 10.8 units wide on a 9:16 screen, so 1 unit = 100 reference pixels.
constexpr float kCameraOrthographicSize = 9.6f;
constexpr float kViewHalfWidth = 5.4f;

// Grid: slot 0 of row 0 at (Xstart, Ystart); slots run towards -x.
constexpr float kXspace = 0.1f;
constexpr float kYspace = 0.1f;
constexpr float kXstart = 4.4f;
constexpr float kYstart = -3.8f;
constexpr float kColumnPitch = 1.0f + kXspace;
constexpr float kRowPitch = 1.0f + kYspace;

// Fixed lines.
constexpr float kLaunchY = -5.6f;
constexpr float kAimLimitY = -4.8f;
constexpr float kBallRadius = 0.15f;
// The bottom edge sits one radius below the launch line, so a landed ball
// rests with its centre on the line.
constexpr float kBottomY = kLaunchY - kBallRadius;

// Walls (inner faces) around the play area.
constexpr float kWallInnerX = 4.95f;
constexpr float kTopInnerY = kYstart + 8 * kRowPitch + 0.5f + 0.05f;  // just above row 8
constexpr float kWallThickness = 1.0f;

// Losing line: a thin trigger below the lowest grid row that a brick enters
// on the advance that takes it past row 0.
constexpr float kLosingLineY = kYstart - 0.5f - 0.45f;
constexpr float kLosingLineHeight = 0.1f;
// Warning line: inside the lowest grid row, so a brick arriving there warns.
constexpr float kWarningLineY = kYstart - 0.25f;
constexpr float kWarningLineHeight = 0.1f;
// Removal zone: just above the top grid row; a brick pushed up into it leaves
// the board and re-enters later from the level record.
constexpr float kRemovalZoneY = kYstart + 9 * kRowPitch - 0.2f;
constexpr float kRemovalZoneHeight = 0.2f;

// Board check: a box centred on the controller (the origin) that reaches the
// top grid row and a row that has just crossed the losing line.
constexpr Vector2 kBoardCheckSize{9 * kColumnPitch - 0.1f, 9 * kRowPitch - 0.2f};

// Physics layers.
constexpr int kLayerDefault = 0;
constexpr int kLayerLines = 12;  // the losing line: it notices bricks only
constexpr int kLayerWarning = 14;  // the warning line: bricks and pickups
constexpr int kLayerBalls = 9;
constexpr int kLayerBricks = 10;
constexpr int kLayerBlast = 13;
constexpr int kLayerAim = 16;
constexpr int kLayerRemoval = 17;
constexpr int kLayerDamage = 18;
constexpr int kLayerSpinner = 19;

// Sets the collision matrix of the play screen's layers.
void ConfigurePhysicsLayers();

}  // namespace bv::scene
