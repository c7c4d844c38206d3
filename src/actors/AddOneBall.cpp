#include "actors/AddOneBall.h"

#include <cmath>

#include "platform/engine/Transform.h"

namespace bv {

void AddOneBall::FixedUpdate() {
    x -= 10;
    // A turn of `speed` degrees about the axis (0, 0, x): clockwise on screen
    // while x is negative, which it is from the first step on.
    const float turn = x < 0 ? -speed : (x > 0 ? speed : 0.0f);
    Vector3 e = transform().localEulerAngles();
    e.z = std::fmod(e.z + turn, 360.0f);
    transform().SetLocalEulerAngles(e);
}

}  // namespace bv
