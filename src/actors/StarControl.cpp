/*
 * Spins by stepping the y angle and scaling the width by its cosine, from the scale saved in Awake
 * so the narrowing never accumulates.
 */
#include "actors/StarControl.h"

#include <cmath>

#include "platform/engine/Transform.h"

namespace bv {

void StarControl::Awake() { baseScale_ = transform().localScale(); }

void StarControl::OnEnable() {
    Vector3 e = transform().localEulerAngles();
    e.y = 0;
    transform().SetLocalEulerAngles(e);
    transform().SetLocalScale(baseScale_);
}

void StarControl::FixedUpdate() {
    Vector3 e = transform().localEulerAngles();
    e.y = std::fmod(e.y + speed, 360.0f);
    transform().SetLocalEulerAngles(e);
    // The renderer draws only the on-screen rotation; project the spin.
    const float width = math::Cos(e.y * kDeg2Rad);
    // At 60 degrees the width is halved; at 180 it is negated, a mirrored face.
    transform().SetLocalScale({baseScale_.x * width, baseScale_.y, baseScale_.z});
}

}  // namespace bv
