#pragma once
// A plain container rectangle, optionally with a background image that also
// blocks pointer events to what lies behind it.
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace bv {

class Image;
class Sprite;
class Transform;
class UIRect;

class Panel : public Component {
public:
    Image* background = nullptr;  // on the same object; null for none

    // Makes a panel object with a UIRect (centre and size in reference pixels)
    // under `parent`; with `withBackground`, an Image of `sprite` (or a plain
    // `color` quad) fills it.
    static Panel* Create(std::string_view name, Transform* parent, Vector2 centre, Vector2 size,
                         bool withBackground = true, const Sprite* sprite = nullptr, Color color = Color::White());

    std::string_view TypeName() const override { return "Panel"; }
};

}  // namespace bv
