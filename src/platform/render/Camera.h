#pragma once
// An orthographic camera: the view is centred on its object's world position
// and shows 2 * orthographicSize world units vertically across the logical
// frame (Screen). The first enabled camera is the main one; while one exists,
// world-unit pointer events (scripts, tests) are converted through it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace bv {

class Camera : public Component {
public:
    // Half the visible height, in world units. Must be positive.
    float orthographicSize = 5.0f;
    // Vertical field of view in degrees. Only kept for the game's screen-fitting
    // code; the renderer always projects orthographically.
    float fieldOfView = 60.0f;
    Color backgroundColor = Color::Black();

    // The first enabled camera on an active object, or null.
    static Camera* main();

    // Width over height of what the camera shows (the logical frame's).
    float aspect() const;
    // Logical pixels per world unit at the current size.
    float pixelsPerUnit() const;
    // World units to logical pixels (540x960 by default, origin top-left, y down).
    Vector2 WorldToScreenPoint(Vector2 world) const;
    Vector2 ScreenToWorldPoint(Vector2 screen) const;

    std::string_view TypeName() const override { return "Camera"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bv
