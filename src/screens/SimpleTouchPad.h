#pragma once
// A touch area that reports the direction of a drag: the unit vector from
// where the followed touch went down to where it is now, (0, 0) while nothing
// is held. GetDirection() eases a smoothed copy towards it, at most
// `smoothing` per call. Only the orbiting camera (AdCamera) reads it.
//
// Input comes from a PointerArea on the same object (the runtime follows one
// pointer, id 0); TouchDown/Drag/Up are public so a scene or test can feed it.
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class PointerArea;

class SimpleTouchPad : public Behaviour {
public:
    float smoothing = 0.1f;
    Vector2 origin;
    Vector2 direction;
    Vector2 smoothDirection;
    bool touched = false;
    int32_t pointerId = -1;

    // Positions in screen pixels with y up: an upward drag has a positive y.
    void TouchDown(int32_t id, Vector2 position);
    void TouchDrag(int32_t id, Vector2 position);
    void TouchUp(int32_t id);
    Vector2 GetDirection();

    std::string_view TypeName() const override { return "SimpleTouchPad"; }

protected:
    void Awake() override;
    void OnEnable() override;

private:
    PointerArea* area_ = nullptr;
};

}  // namespace bv
