#pragma once
// Screen fitting for a perspective camera: when its object starts, the field
// of view of the camera on the same object is multiplied by s / 1080, where s
// is 1920 × height / width rounded to the nearest whole number (halves to
// even) on screens taller than 1080:1920, and 1080 otherwise. Acts once.
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class CameraScale : public Behaviour {
public:
    // The factor for a screen of `width` × `height` pixels.
    static double Factor(int width, int height);

    std::string_view TypeName() const override { return "CameraScale"; }

protected:
    void Start() override;
};

}  // namespace bv
