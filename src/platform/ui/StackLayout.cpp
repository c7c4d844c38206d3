/*
 * Stacks children in two passes: the first adds up their extents and fits the own rectangle, the
 * second places them from one end. Both passes must skip the same children, or the total would not
 * match the placement.
 */
#include "platform/ui/StackLayout.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/UIRect.h"

namespace bv {

void StackLayout::Apply() {
    auto* own = gameObject().GetComponent<UIRect>();
    if (!own) return;
    const bool column = axis == Axis::Column;
    auto along = [column](Vector2 v) { return column ? v.y : v.x; };
    float total = 0;
    int shown = 0;
    for (Transform* t : transform().children()) {
        GameObject& child = t->gameObject();
        const auto* rect = child.GetComponent<UIRect>();
        if (!child.activeSelf() || !rect) continue;
        // A nested stack sizes itself first, so one pass settles the whole panel.
        if (auto* inner = child.GetComponent<StackLayout>()) inner->Apply();
        total += along(rect->sizeDelta);
        ++shown;
    }
    // Extents of 100 and 50 with spacing 5 and padding 10 total 150 + 5 + 20 = 175.
    total += spacing * static_cast<float>(std::max(0, shown - 1)) + 2 * padding;
    if (fitSize) {
        const float size = std::max(total, minSize);
        if (column)
            own->sizeDelta.y = size;
        else
            own->sizeDelta.x = size;
    }
    // From the top (column, y up) or the left (row), centred on the own middle.
    float cursor = column ? total * 0.5f - padding : -total * 0.5f + padding;
    for (Transform* t : transform().children()) {
        GameObject& child = t->gameObject();
        auto* rect = child.GetComponent<UIRect>();
        if (!child.activeSelf() || !rect) continue;
        const float extent = along(rect->sizeDelta);
        Vector2 at = rect->anchoredPosition();
        if (column) {
            at.y = cursor - extent * 0.5f;
            cursor -= extent + spacing;
        } else {
            at.x = cursor + extent * 0.5f;
            cursor += extent + spacing;
        }
        // Writes only real changes, as this runs every frame.
        if (at != rect->anchoredPosition()) rect->SetAnchoredPosition(at);
    }
}

}  // namespace bv
