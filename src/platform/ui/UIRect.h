#pragma once
// A screen-space rectangle laid out inside its parent's rectangle (or the
// canvas). The anchors pick a region of the parent in fractions (0..1, both
// 0.5 by default: the parent's centre); the rectangle's centre is the region's
// centre plus the anchored position, and its size the region's size plus
// sizeDelta. The anchored position is the object's local position (reference
// pixels, y up) and its local scale scales the rectangle and its children, so
// moving or scaling the transform moves or scales the UI.
#include <cmath>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace bv {

class Canvas;
class GameObject;
class Transform;

// A laid-out rectangle in canvas coordinates (reference pixels, y up).
struct UIBox {
    Vector2 centre;
    Vector2 size;           // after scale
    Vector2 scale{1, 1};    // accumulated local scales
    float rotation = 0;     // accumulated local z rotation, degrees counter-clockwise
    bool Contains(Vector2 p) const {
        return std::fabs(p.x - centre.x) <= size.x * 0.5f && std::fabs(p.y - centre.y) <= size.y * 0.5f;
    }
};

class UIRect : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    // Stretches over the whole parent (anchors 0..1, no size added).
    void Stretch();

    // Where the rectangle is now. Outside a canvas the box is laid out on the
    // reference frame (logged once per object).
    UIBox Box() const;
    // The box laid out inside `parent` (the parent's own box).
    UIBox LayoutIn(const UIBox& parent) const;
    // The canvas above this object, or null.
    Canvas* canvas() const;

    // Makes an active object with a UIRect centred at `centre` with `size`
    // (reference pixels) under `parent` (a canvas object or another UIRect).
    static UIRect* Create(std::string_view name, Transform* parent, Vector2 centre, Vector2 size);

    std::string_view TypeName() const override { return "UIRect"; }

private:
    mutable bool warned_ = false;
};

}  // namespace bv
