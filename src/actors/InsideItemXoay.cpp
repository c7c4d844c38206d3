#include "actors/InsideItemXoay.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace bv {

void InsideItemXoay::Update() {
    Vector3 e = transform().localEulerAngles();
    // Kept within one turn so a long level does not lose float precision.
    e.z = std::fmod(e.z + kDegreesPerSecond * Time::deltaTime(), 360.0f);
    transform().SetLocalEulerAngles(e);
}

}  // namespace bv
