#pragma once
// A slow clockwise spin, 3 degrees per physics step (the extra-ball pickup's
// ring).
#include "platform/engine/Behaviour.h"

namespace bv {

class AddOneBall : public Behaviour {
public:
    float x = 0;
    float speed = 3;

    std::string_view TypeName() const override { return "AddOneBall"; }

protected:
    void FixedUpdate() override;
};

}  // namespace bv
