/*
 * Turns held keys or the stick into an aim angle and queues the matching pointer events. Update
 * handles recall first, stops there unless the turn has ended, then turns the angle, presses or
 * drags, and releases on fire. The aiming_ flag remembers that a press is out, so that one Down
 * comes before the Drags.
 */
#include "aim/KeyAim.h"

#include <algorithm>
#include <cmath>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

void Pointer(PointerPhase phase, Vector2 at) { Runtime::Get().QueueInput(InputEvent::PointerAt(phase, at, true)); }

void Click(const char* name) {
    InputEvent e;
    e.kind = InputEvent::Kind::Click;
    e.target = name;
    Runtime::Get().QueueInput(e);
}

}  // namespace

// Follows the ray to height 1 or to x = 5 or -5, whichever is nearer. From (0, -4) at 30 degrees
// the height needs length 10 but the side only 5.77, giving about (5, -1.11). The point is written
// to `out` even when the result is false.
bool KeyAim::AimPoint(Vector2 launch, float degrees, Vector2& out) {
    constexpr float kPi = 3.14159265f, kMaxX = 5.0f, kGoalY = 1.0f;
    const Vector2 d{math::Cos(degrees * kPi / 180.0f), math::Sin(degrees * kPi / 180.0f)};
    float len = (kGoalY - launch.y) / std::max(d.y, 1e-3f);
    if (std::fabs(d.x) > 1e-4f) len = std::min(len, ((d.x > 0 ? kMaxX : -kMaxX) - launch.x) / d.x);
    out = launch + d * len;
    return len > 0 && out.y > scene::kAimLimitY + 0.2f;
}

void KeyAim::Update() {
    PlayGameControll* c = PlayGameControll::instane;
    if (!c) return;
    if (Input::GetNavDown(NavKey::Recall) && c->groupBallComeBack && c->groupBallComeBack->activeInHierarchy())
        Click("ButtonBallComeBack");
    if (!c->endTurn || PlayGameControll::isRocket) {
        aiming_ = false;
        return;
    }
    // Left turns the aim towards the left wall (a larger angle).
    float turn = (Input::GetNav(NavKey::Left) ? 1.0f : 0.0f) - (Input::GetNav(NavKey::Right) ? 1.0f : 0.0f) -
                 Input::aimAxis();
    turn = std::clamp(turn, -1.0f, 1.0f);
    const bool fire = Input::GetNavDown(NavKey::Select);
    if (turn == 0 && !fire) return;
    Vector2 at;
    if (turn != 0) {
        const float next = std::clamp(angle + turn * kDegreesPerSecond * Time::deltaTime(), kMinDegrees,
                                      180.0f - kMinDegrees);
        // An angle no touch could make (flat into the near wall) is not taken.
        if (AimPoint(c->posBallFirst, next, at)) angle = next;
    }
    // The launch point may have moved since this angle was accepted, so it is tested again, with
    // straight up as the fallback.
    if (!AimPoint(c->posBallFirst, angle, at)) {
        angle = 90.0f;
        AimPoint(c->posBallFirst, angle, at);
    }
    // Firing without turning first still sends a Down, because PointerUp ignores a release that
    // had no press.
    Pointer(aiming_ ? PointerPhase::Drag : PointerPhase::Down, at);
    aiming_ = true;
    if (fire) {
        Pointer(PointerPhase::Up, at);
        aiming_ = false;
    }
}

}  // namespace bv
