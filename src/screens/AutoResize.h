#pragma once
// Screen fitting for phones narrower than 9:16: when its object starts, the
// main camera's orthographic size is set so that exactly expectedFieldWidth
// world units show on each side of the centre (the whole board width). Wider
// screens keep the camera's scene value (they are letterboxed). Acts once.
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class AutoResize : public Behaviour {
public:
    // Half the world width the main camera must show, in world units.
    float expectedFieldWidth = 5.4f;

    std::string_view TypeName() const override { return "AutoResize"; }

protected:
    void Start() override;
};

}  // namespace bv
