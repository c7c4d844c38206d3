#pragma once
// Screen fitting for phones narrower than 9:16: when its object starts, the
// main camera's orthographic size is set so that exactly expectedFieldWidth
// world units show on each side of the centre (the whole board width). Wider
// screens keep the camera's scene value (they are letterboxed). Acts when its
// object starts, and again whenever the window changes shape, from the
// camera's scene value, so a resized window is fitted as a fresh one.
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
    void Update() override;

private:
    void Fit();
    float sceneSize_ = 0;
    unsigned fittedFor_ = 0;
};

}  // namespace bv
