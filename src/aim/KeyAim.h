#pragma once
// Aiming without a touch: Left/Right (keys, d-pad) or the stick turn the aim
// about the launch point with the preview shown, Select fires, Recall calls
// the volley home. It plays the same touch gestures a finger would (down at a
// point along the aim, drag as it turns, up to fire), so the touch rules and
// the preview apply unchanged. Panels take the keys first (UI focus); what
// they leave comes here.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class KeyAim : public Behaviour {
public:
    // Turning speed at full deflection, degrees per second.
    static constexpr float kDegreesPerSecond = 70.0f;
    static constexpr float kMinDegrees = 10.0f;

    // The aim angle, degrees from +x (90 = straight up).
    float angle = 90.0f;
    bool aiming() const { return aiming_; }

    // A point along `degrees` from `launch` that the touch pad takes (above
    // the aiming limit, on the screen); false when there is none.
    static bool AimPoint(Vector2 launch, float degrees, Vector2& out);

    std::string_view TypeName() const override { return "KeyAim"; }

protected:
    void Update() override;

private:
    bool aiming_ = false;
};

}  // namespace bv
