#pragma once
// Spins the deflector's inner part, 800 degrees a second counter-clockwise.
#include "platform/engine/Behaviour.h"

namespace bv {

class InsideItemXoay : public Behaviour {
public:
    static constexpr float kDegreesPerSecond = 800.0f;

    std::string_view TypeName() const override { return "InsideItemXoay"; }

protected:
    void Update() override;
};

}  // namespace bv
