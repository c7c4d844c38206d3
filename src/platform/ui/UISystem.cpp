#include "platform/ui/UISystem.h"

#include <algorithm>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {

// Visits the active objects of a canvas in drawing order with their boxes.
// Objects without a UIRect take their parent's box; nested canvases are
// left to their own pass.
template <class Fn>
void VisitTree(GameObject& go, const UIBox& parentBox, const Canvas& root, Fn&& fn) {
    if (!go.activeInHierarchy()) return;
    UIBox box = parentBox;
    if (const UIRect* r = go.GetComponent<UIRect>(); r && !go.GetComponent<Canvas>()) box = r->LayoutIn(parentBox);
    fn(go, box);
    for (Transform* child : go.transform().children()) {
        GameObject& c = child->gameObject();
        if (const Canvas* nested = c.GetComponent<Canvas>(); nested && nested != &root) continue;
        VisitTree(c, box, root, fn);
    }
}

bool TakesPointer(const GameObject& go) {
    for (const auto& comp : go.components()) {
        if (!comp->enabled()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(comp.get())) {
            if (g->raycastTarget) return true;
        } else if (dynamic_cast<const Button*>(comp.get()) || dynamic_cast<const Slider*>(comp.get()) ||
                   dynamic_cast<const PointerArea*>(comp.get())) {
            return true;
        }
    }
    return false;
}

UIBox BoxOf(const Component& c) {
    if (const UIRect* r = c.gameObject().GetComponent<UIRect>()) return r->Box();
    if (const Canvas* cv = c.gameObject().GetComponent<Canvas>()) return {{0, 0}, cv->size(), {1, 1}, 0};
    return {};
}

const Canvas* CanvasOf(const Component& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (const Canvas* cv = t->gameObject().GetComponent<Canvas>()) return cv;
    return nullptr;
}

}  // namespace

UISystem& UISystem::Get() {
    static UISystem system;
    return system;
}

void UISystem::AddCanvas(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
    Runtime::Get().AddSystem(this);
}

void UISystem::RemoveCanvas(Canvas* c) {
    std::erase(canvases_, c);
    if (canvases_.empty()) Runtime::Get().RemoveSystem(this);
}

void UISystem::AddButton(Button* b) { buttons_.push_back(b); }
void UISystem::RemoveButton(Button* b) { std::erase(buttons_, b); }
void UISystem::AddSlider(Slider* s) { sliders_.push_back(s); }
void UISystem::RemoveSlider(Slider* s) { std::erase(sliders_, s); }

void UISystem::Forget(const Component* c) {
    if (pressed_ == c) {
        pressed_ = nullptr;
        pressKind_ = PressKind::None;
    }
}

void UISystem::DrawCanvas(const Canvas& canvas, RenderDevice& device) {
    const UIBox root{{0, 0}, canvas.size(), {1, 1}, 0};
    VisitTree(canvas.gameObject(), root, canvas, [&](GameObject& go, const UIBox& box) {
        const Button* button = go.GetComponent<Button>();
        const Color tintMul = button && !button->interactable ? button->disabledTint : Color::White();
        for (const auto& comp : go.components())
            if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled()) g->DrawUI(device, canvas, box, tintMul);
    });
}

GameObject* UISystem::HitTest(Vector2 screen) const {
    // Canvases on top first; among equal sort orders the later one is on top.
    std::vector<const Canvas*> sorted(canvases_.rbegin(), canvases_.rend());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder > b->sortOrder; });
    for (const Canvas* c : sorted) {
        const Vector2 p = c->ScreenToCanvas(screen);
        GameObject* hit = nullptr;
        const UIBox root{{0, 0}, c->size(), {1, 1}, 0};
        VisitTree(c->gameObject(), root, *c, [&](GameObject& go, const UIBox& box) {
            if (box.Contains(p) && TakesPointer(go)) hit = &go;  // later in the walk is on top
        });
        if (hit) return hit;
    }
    return nullptr;
}

bool UISystem::HandleInput(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Pointer:
            if (e.phase == PointerPhase::Down) return PointerDown(e.position);
            if (e.phase == PointerPhase::Drag) return PointerDrag(e.position);
            return PointerUp(e.position);
        case InputEvent::Kind::Click: return ClickByName(e);
        case InputEvent::Kind::Slider: return SetSlider(e.value);
        default: return false;  // the back key belongs to the screens
    }
}

void UISystem::SetSliderFromScreen(Slider& s, Vector2 screen) {
    const Canvas* c = CanvasOf(s);
    if (!c) return;
    const UIBox box = BoxOf(s);
    if (box.size.x <= 0) return;
    const Vector2 p = c->ScreenToCanvas(screen);
    s.SetValue((p.x - (box.centre.x - box.size.x * 0.5f)) / box.size.x);
}

bool UISystem::PointerDown(Vector2 screen) {
    pressed_ = nullptr;
    pressKind_ = PressKind::None;
    GameObject* hit = HitTest(screen);
    if (!hit) return false;
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        GameObject& go = t->gameObject();
        if (auto* b = go.GetComponent<Button>(); b && b->enabled()) {
            // A disabled button takes the touch without acting on it.
            if (b->interactable) {
                pressed_ = b;
                pressKind_ = PressKind::Button;
            }
            return true;
        }
        if (auto* s = go.GetComponent<Slider>(); s && s->enabled()) {
            if (!s->interactable) return true;
            pressed_ = s;
            pressKind_ = PressKind::Slider;
            s->onPointerDown.Raise();
            SetSliderFromScreen(*s, screen);
            return true;
        }
        if (auto* a = go.GetComponent<PointerArea>(); a && a->enabled()) {
            pressed_ = a;
            pressKind_ = PressKind::Area;
            exited_ = false;
            a->onPointerDown.Raise(screen);
            return true;
        }
        if (go.GetComponent<Canvas>()) break;
    }
    return true;  // a plain graphic: blocks the world behind it
}

bool UISystem::PointerDrag(Vector2 screen) {
    if (!pressed_) return false;
    if (pressKind_ == PressKind::Slider) {
        SetSliderFromScreen(*static_cast<Slider*>(pressed_), screen);
    } else if (pressKind_ == PressKind::Area) {
        auto* a = static_cast<PointerArea*>(pressed_);
        a->onDrag.Raise(screen);
        // The handler may have disabled the area.
        if (pressed_ == a && !exited_) {
            const Canvas* c = CanvasOf(*a);
            if (c && !BoxOf(*a).Contains(c->ScreenToCanvas(screen))) {
                exited_ = true;
                a->onPointerExit.Raise(screen);
            }
        }
    }
    return true;
}

bool UISystem::PointerUp(Vector2 screen) {
    if (!pressed_) return false;
    Component* target = pressed_;
    const PressKind kind = pressKind_;
    pressed_ = nullptr;
    pressKind_ = PressKind::None;
    if (kind == PressKind::Slider) {
        static_cast<Slider*>(target)->onPointerUp.Raise();
    } else if (kind == PressKind::Area) {
        auto* a = static_cast<PointerArea*>(target);
        a->onPointerUp.Raise(screen);
        // A lifted touch has left the area; the up handler may have disabled it.
        if (!exited_ && a->isActiveAndEnabled()) a->onPointerExit.Raise(screen);
    } else if (kind == PressKind::Button) {
        auto* b = static_cast<Button*>(target);
        const Canvas* c = CanvasOf(*b);
        if (c && BoxOf(*b).Contains(c->ScreenToCanvas(screen))) b->Click();
    }
    return true;
}

bool UISystem::ClickByName(const InputEvent& e) {
    const std::string_view name = e.target;
    Button* found = nullptr;
    for (Button* b : buttons_) {
        if (b->gameObject().name() != name || !b->isActiveAndEnabled()) continue;
        if (b->interactable) {
            found = b;
            break;
        }
        if (!found) found = b;
    }
    if (!found) return false;
    if (!found->interactable) {
        Log::Info("UI", "button \"" + std::string(name) + "\" is not interactable; click ignored");
        return true;
    }
    // The press a player's finger at the button's centre would make: the
    // topmost element there, up to the nearest button.
    const Canvas* canvas = CanvasOf(*found);
    GameObject* hit = canvas ? HitTest(canvas->CanvasToScreen(BoxOf(*found).centre)) : nullptr;
    const Button* receiver = nullptr;
    for (Transform* t = hit ? &hit->transform() : nullptr; t && !receiver; t = t->parent()) {
        if (auto* b = t->gameObject().GetComponent<Button>(); b && b->enabled()) receiver = b;
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    if (receiver != found) {
        const std::string why = "click \"" + std::string(name) + "\" would not reach the button: " +
                                (hit ? "\"" + hit->name() + "\" is on top of it" : std::string("it is off the screen"));
        Log::Warning("UI", why);
        if (!e.source.empty()) Runtime::Get().RequestExit(2, e.source + ": " + why);
        return true;
    }
    found->Click();
    return true;
}

bool UISystem::SetSlider(float value) {
    for (Slider* s : sliders_) {
        if (!s->isActiveAndEnabled()) continue;
        s->SetValue(value);
        return true;
    }
    return false;
}

}  // namespace bv
