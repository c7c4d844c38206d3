#pragma once
// A camera that orbits `target` under a touch pad: at start it looks at the
// target; every physics step, when the pad's reading (d.y × speed) differs
// from the last one, it turns 5 degrees about the vertical axis through the
// target (−5 when d.y is negative). A steady reading turns nothing.
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class GameObject;
class SimpleTouchPad;

class AdCamera : public Behaviour {
public:
    static constexpr float kStepDegrees = 5.0f;

    SimpleTouchPad* touchPad = nullptr;
    float rotationSpeed = 10.0f;  // kept for the scene; nothing reads it
    float speed = 10.0f;
    GameObject* target = nullptr;
    float currentTranslation = 0.0f;
    Vector3 point;

    std::string_view TypeName() const override { return "AdCamera"; }

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    void RotateAroundVertical(float degrees);
};

}  // namespace bv
