/*
 * Computes where a rectangle lies on its canvas from anchors, size and transform. Box climbs the
 * parents recursively until it meets a canvas, then LayoutIn applies each level on the way back
 * down. Nothing is cached, so a change to a parent shows in the next call.
 */
#include "platform/ui/UIRect.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"

namespace bv {
namespace {

// A parent scaled to 0 on an axis yields 0 there instead of infinity or NaN.
Vector2 SafeDivide(Vector2 a, Vector2 b) {
    return {b.x != 0 ? a.x / b.x : 0.0f, b.y != 0 ? a.y / b.y : 0.0f};
}

}  // namespace

Vector2 UIRect::anchoredPosition() const { return transform().localPosition().xy(); }

void UIRect::SetAnchoredPosition(Vector2 p) {
    // Only x and y belong to the layout; z is carried over.
    const Vector3 old = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, old.z});
}

void UIRect::Stretch() {
    // Leaves the anchored position as it is, so an offset set earlier still shifts the stretched
    // rectangle.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
}

Canvas* UIRect::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

UIBox UIRect::Box() const {
    // An object holding the canvas itself takes the whole canvas, whatever its own anchors say.
    if (const Canvas* c = gameObject().GetComponent<Canvas>()) return {{0, 0}, c->size(), {1, 1}, 0};
    UIBox parent;
    const Transform* p = transform().parent();
    const UIRect* pr = p ? p->gameObject().GetComponent<UIRect>() : nullptr;
    if (pr) {
        parent = pr->Box();
    } else if (const Canvas* c = p ? p->gameObject().GetComponent<Canvas>() : nullptr) {
        parent = {{0, 0}, c->size(), {1, 1}, 0};
    } else {
        // warned_ limits this to one message per rectangle, since Box may be called many times.
        if (!warned_) Log::Warning("UI", "\"" + gameObject().name() + "\" is not under a canvas");
        warned_ = true;
        parent = {{0, 0}, {static_cast<float>(Screen::kReferenceWidth), static_cast<float>(Screen::kReferenceHeight)},
                  {1, 1}, 0};
    }
    return LayoutIn(parent);
}

UIBox UIRect::LayoutIn(const UIBox& parent) const {
    // Anchors and sizeDelta are in the parent's unscaled units, so its scale is taken out first
    // and applied again below.
    const Vector2 parentLocal = SafeDivide(parent.size, parent.scale);
    const Vector2 lo{-parentLocal.x * 0.5f + anchorMin.x * parentLocal.x,
                     -parentLocal.y * 0.5f + anchorMin.y * parentLocal.y};
    const Vector2 hi{-parentLocal.x * 0.5f + anchorMax.x * parentLocal.x,
                     -parentLocal.y * 0.5f + anchorMax.y * parentLocal.y};
    const Vector2 localCentre = (lo + hi) * 0.5f + anchoredPosition();
    // Equal anchors leave sizeDelta as the size. Anchors 0 and 1 in a parent 800 wide with
    // sizeDelta -40 give 800 - 40 = 760.
    const Vector2 localSize = (hi - lo) + sizeDelta;
    const Vector3 ls = transform().localScale();
    UIBox box;
    box.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    box.centre = parent.centre + Vector2{localCentre.x * parent.scale.x, localCentre.y * parent.scale.y};
    // A negative scale mirrors, but the size stays positive; the sign survives in box.scale.
    box.size = {std::fabs(localSize.x * box.scale.x), std::fabs(localSize.y * box.scale.y)};
    box.rotation = parent.rotation + transform().localEulerAngles().z;
    return box;
}

UIRect* UIRect::Create(std::string_view name, Transform* parent, Vector2 centre, Vector2 size) {
    GameObject* go = GameObject::Create(name, true, parent);
    auto* r = go->AddComponent<UIRect>();
    r->sizeDelta = size;
    r->SetAnchoredPosition(centre);
    return r;
}

}  // namespace bv
