/*
 * Aims the camera at a pivot copied once at start, then swings position and yaw by the same angle,
 * so the pivot keeps its place in view.
 */
#include "screens/AdCamera.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "screens/SimpleTouchPad.h"

namespace bv {

void AdCamera::Start() {
    if (target) point = target->transform().position();
    // Look at the point with the world's up as up: yaw about y, pitch about x.
    const Vector3 d = point - transform().position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat == 0 && d.y == 0) return;
    const float yaw = math::Atan2(d.x, d.z) * kRad2Deg;
    // A point 3 below and 4 away gives pitch +36.9, tilting down.
    const float pitch = -math::Atan2(d.y, flat) * kRad2Deg;
    transform().SetLocalEulerAngles({pitch, yaw, 0});
}

void AdCamera::FixedUpdate() {
    if (!touchPad) return;
    const Vector2 d = touchPad->GetDirection();
    const float v = d.y * speed;
    // Letting go counts as a change too: a reading back at 0 turns +5 degrees.
    if (v == currentTranslation) return;
    currentTranslation = v;
    RotateAroundVertical(d.y < 0 ? -kStepDegrees : kStepDegrees);
}

void AdCamera::RotateAroundVertical(float degrees) {
    const float a = degrees * kDeg2Rad;
    const float c = math::Cos(a), s = math::Sin(a);
    const Vector3 p = transform().position() - point;
    // At 90 degrees an offset of (0, 0, -10) becomes (-10, 0, 0).
    transform().SetPosition(point + Vector3{p.x * c + p.z * s, p.y, -p.x * s + p.z * c});
    Vector3 e = transform().localEulerAngles();
    e.y += degrees;
    transform().SetLocalEulerAngles(e);
}

}  // namespace bv
