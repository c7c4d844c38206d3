/*
 * Builds a panel as one object: UIRect::Create makes it, then the Panel and the optional Image are
 * added beside the rectangle.
 */
#include "platform/ui/Panel.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"

namespace bv {

Panel* Panel::Create(std::string_view name, Transform* parent, Vector2 centre, Vector2 size, bool withBackground,
                     const Sprite* sprite, Color color) {
    UIRect* rect = UIRect::Create(name, parent, centre, size);
    auto* panel = rect->gameObject().AddComponent<Panel>();
    // Without a background, `sprite` and `color` go unused.
    if (withBackground) {
        panel->background = rect->gameObject().AddComponent<Image>();
        panel->background->sprite = sprite;
        panel->background->color = color;
    }
    return panel;
}

}  // namespace bv
