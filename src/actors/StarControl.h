#pragma once
// A coin-like spin about the object's own vertical axis, `speed` degrees per
// physics step. The board is drawn flat, so the spin shows as the width
// narrowing and widening with the angle.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class StarControl : public Behaviour {
public:
    float speed = 4;

    std::string_view TypeName() const override { return "StarControl"; }

protected:
    void Awake() override;
    // Each showing starts face on (a kept burst is shown again and again).
    void OnEnable() override;
    void FixedUpdate() override;

private:
    Vector3 baseScale_{1, 1, 1};
};

}  // namespace bv
