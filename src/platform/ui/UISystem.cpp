#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/RaiseOnOpen.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {

// Farther than this (reference pixels) from where it went down, a press on a
// button inside a dragging area becomes that area's drag.
constexpr float kDragThreshold = 24.0f;

// The overlap runs from the larger of the two left edges to the smaller of the two right ones, and
// likewise vertically. Spans 0..100 and 60..160 give 60..100: centre 80, size 40. Boxes that don't
// meet would give a negative size, which is clamped to 0. Scale and rotation keep their defaults,
// since clips use only centre and size.
UIBox Intersect(const UIBox& a, const UIBox& b) {
    const float left = std::max(a.centre.x - a.size.x * 0.5f, b.centre.x - b.size.x * 0.5f);
    const float right = std::min(a.centre.x + a.size.x * 0.5f, b.centre.x + b.size.x * 0.5f);
    const float bottom = std::max(a.centre.y - a.size.y * 0.5f, b.centre.y - b.size.y * 0.5f);
    const float top = std::min(a.centre.y + a.size.y * 0.5f, b.centre.y + b.size.y * 0.5f);
    UIBox out;
    out.centre = {(left + right) * 0.5f, (bottom + top) * 0.5f};
    out.size = {std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
    return out;
}

// Canvas y runs up, so the top edge is the centre plus half the height.
RenderDevice::Rect ToScreen(const Canvas& canvas, const UIBox& box) {
    const Vector2 topLeft =
        canvas.CanvasToScreen({box.centre.x - box.size.x * 0.5f, box.centre.y + box.size.y * 0.5f});
    const float s = canvas.scaleFactor();
    return {topLeft.x, topLeft.y, box.size.x * s, box.size.y * s};
}

// Visits the active objects of a canvas in drawing order with their boxes and
// the clip rectangle of the masks above them (null: none). Objects without a
// UIRect take their parent's box; nested canvases are left to their own pass.
template <class Fn>
void VisitTree(GameObject& go, const UIBox& parentBox, const UIBox* clip, const Canvas& root, Fn&& fn) {
    // Returning before the children are visited hides the whole subtree of an inactive object.
    if (!go.activeInHierarchy()) return;
    UIBox box = parentBox;
    // A canvas object keeps the root box it was given, even if it also has a UIRect.
    if (const UIRect* r = go.GetComponent<UIRect>(); r && !go.GetComponent<Canvas>()) box = r->LayoutIn(parentBox);
    // The object gets the clip from above it; its own RectMask applies only to what is below.
    fn(go, box, clip);
    UIBox childClip;
    const UIBox* clipBelow = clip;
    if (go.GetComponent<RectMask>()) {
        // Nested masks can only narrow the clip. childClip lives in this call's frame, so the
        // pointer passed down is good only during the recursion.
        childClip = clip ? Intersect(*clip, box) : box;
        clipBelow = &childClip;
    }
    for (Transform* child : go.transform().children()) {
        GameObject& c = child->gameObject();
        if (const Canvas* nested = c.GetComponent<Canvas>(); nested && nested != &root) continue;
        VisitTree(c, box, clipBelow, root, fn);
    }
}

// Interactability plays no part here: a greyed-out button or slider still takes the pointer, so a
// press on it doesn't fall through to what lies behind.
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

// A UIRect wins over a Canvas on the same object. A bare canvas is a box of its own size centred
// on the origin, the same root box that drawing and hit testing start from.
UIBox BoxOf(const Component& c) {
    if (const UIRect* r = c.gameObject().GetComponent<UIRect>()) return r->Box();
    if (const Canvas* cv = c.gameObject().GetComponent<Canvas>()) return {{0, 0}, cv->size(), {1, 1}, 0};
    return {};
}

// The search starts at the component's own object and stops at the nearest canvas, so something
// under a nested canvas belongs to that one and not to the outer one.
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

// The order of canvases_ matters: HitTest puts later ones on top when sort orders are equal.
// Adding a canvas again keeps its old place.
void UISystem::AddCanvas(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
    Runtime::Get().AddSystem(this);
}

void UISystem::RemoveCanvas(Canvas* c) {
    std::erase(canvases_, c);
    if (canvases_.empty()) {
        Runtime::Get().RemoveSystem(this);
        keysInUse_ = false;
    }
}

// Unlike canvases, buttons aren't checked for duplicates, so a button must be added once per
// removal. ClickByName prefers earlier entries among buttons of the same name.
void UISystem::AddButton(Button* b) { buttons_.push_back(b); }
void UISystem::RemoveButton(Button* b) {
    std::erase(buttons_, b);
    if (focused_ == b) focused_ = nullptr;
}
void UISystem::AddSlider(Slider* s) { sliders_.push_back(s); }
void UISystem::RemoveSlider(Slider* s) { std::erase(sliders_, s); }

// Must be called while a component that may be pressed, focused or waiting for a drag is going
// away, or the raw pointers here would outlive it. exited_ and downAt_ can stay stale, because the
// next press that uses them sets them first.
void UISystem::Forget(const Component* c) {
    if (pressed_ == c) {
        pressed_ = nullptr;
        pressKind_ = PressKind::None;
    }
    if (focused_ == c) focused_ = nullptr;
    if (dragParent_ == c) dragParent_ = nullptr;
}

namespace {

// The clip the device holds now: set only when it changes.
struct ClipState {
    // The box means something only while `on` is true.
    bool on = false;
    UIBox box;
};

// The drawing walk: VisitTree's order, boxes and mask clips, plus one thing
// of its own: a disabled button's tint reaches everything drawn under it
// (its caption, badges, counters), so a disabled button greys as a whole.
void DrawTree(GameObject& go, const UIBox& parentBox, const UIBox* clip, const Canvas& root, Color inherited,
              RenderDevice& device, ClipState& current) {
    if (!go.activeInHierarchy()) return;
    UIBox box = parentBox;
    if (const UIRect* r = go.GetComponent<UIRect>(); r && !go.GetComponent<Canvas>()) box = r->LayoutIn(parentBox);
    // Compared by value: two masks' clips may share an address on the stack.
    const bool changed = (clip != nullptr) != current.on ||
                         (clip && (clip->centre != current.box.centre || clip->size != current.box.size));
    // Leaving a mask restores nothing by itself. The next active object visited compares its own
    // clip with the device's and sets or clears it then, so siblings under one mask share a single
    // SetClip.
    if (changed) {
        current.on = clip != nullptr;
        if (clip) {
            current.box = *clip;
            const RenderDevice::Rect r = ToScreen(root, *clip);
            device.SetClip(&r);
        } else {
            device.SetClip(nullptr);
        }
    }
    Color tint = inherited;
    // The tint multiplies what came from above, so a disabled button inside another gets both.
    // Siblings are unaffected because `inherited` itself doesn't change.
    if (const Button* button = go.GetComponent<Button>(); button && !button->interactable) tint = tint * button->disabledTint;
    // An empty clip skips the drawing only; the walk still goes on to the children.
    if (!(clip && (clip->size.x <= 0 || clip->size.y <= 0)))
        for (const auto& comp : go.components())
            if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled()) g->DrawUI(device, root, box, tint);
    UIBox childClip;
    const UIBox* clipBelow = clip;
    if (go.GetComponent<RectMask>()) {
        childClip = clip ? Intersect(*clip, box) : box;
        clipBelow = &childClip;
    }
    for (Transform* child : go.transform().children()) {
        GameObject& c = child->gameObject();
        if (const Canvas* nested = c.GetComponent<Canvas>(); nested && nested != &root) continue;
        DrawTree(c, box, clipBelow, root, tint, device, current);
    }
}

// The same walk with nothing left out (clips too: they only cut what shows).
void PrepareTree(GameObject& go, const UIBox& parentBox, const Canvas& root, RenderDevice& device) {
    UIBox box = parentBox;
    if (const UIRect* r = go.GetComponent<UIRect>(); r && !go.GetComponent<Canvas>()) box = r->LayoutIn(parentBox);
    for (const auto& comp : go.components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get())) g->DrawUI(device, root, box, Color::White());
    for (Transform* child : go.transform().children()) {
        GameObject& c = child->gameObject();
        if (const Canvas* nested = c.GetComponent<Canvas>(); nested && nested != &root) continue;
        PrepareTree(c, box, root, device);
    }
}

}  // namespace

void UISystem::PrepareCanvas(const Canvas& canvas, RenderDevice& device) {
    const UIBox root{{0, 0}, canvas.size(), {1, 1}, 0};
    device.SetPreparing(true);
    PrepareTree(canvas.gameObject(), root, canvas, device);
    device.SetPreparing(false);
}

void UISystem::DrawCanvas(const Canvas& canvas, RenderDevice& device) {
    const UIBox root{{0, 0}, canvas.size(), {1, 1}, 0};
    // Starts from "no clip", so the device must hold none when this is called.
    ClipState current;
    DrawTree(canvas.gameObject(), root, nullptr, canvas, Color::White(), device, current);
    // The last object drawn may have left its mask's clip on the device. Clearing it keeps that
    // clip off the focus ring and whatever is drawn next.
    if (current.on) device.SetClip(nullptr);
    DrawFocusRing(canvas, device);
}

void UISystem::DrawFocusRing(const Canvas& canvas, RenderDevice& device) const {
    if (!focused_ || !focused_->isActiveAndEnabled() || CanvasOf(*focused_) != &canvas) return;
    // A button under a panel keeps no ring: the keys act on the panel.
    const std::vector<Button*> scope = FocusScope();
    if (std::find(scope.begin(), scope.end(), focused_) == scope.end()) return;
    const UIBox box = BoxOf(*focused_);
    // White, dark, white: one of the bands stands out on any background. The
    // dark core lies over the brightest part of the newest level's yellow
    // glow, the white edges over its dimmer rim and over the dark screens;
    // on a white panel the core shows. No highlight of the game looks like it.
    const Color dark = Color::FromBytes(8, 10, 28);
    const Color bright = Color::White();
    const float bands[3][2] = {{kFocusRingWidth + 2 * kFocusRingEdge, kFocusRingWidth + kFocusRingEdge},
                               {kFocusRingWidth + kFocusRingEdge, kFocusRingEdge},
                               {kFocusRingEdge, 0}};
    const Color colours[3] = {bright, dark, bright};
    for (int i = 0; i < 3; ++i) {
        const float out = bands[i][0], in = bands[i][1], w = out - in;
        const Vector2 h{box.size.x * 0.5f + out, box.size.y * 0.5f + out};
        // Four bars around the button, in canvas units, y up.
        const Vector2 bars[4][2] = {{{-h.x, h.y}, {h.x, h.y - w}},
                                    {{-h.x, -h.y + w}, {h.x, -h.y}},
                                    {{-h.x, h.y}, {-h.x + w, -h.y}},
                                    {{h.x - w, h.y}, {h.x, -h.y}}};
        for (const auto& b : bars) {
            const Vector2 tl = canvas.CanvasToScreen(box.centre + b[0]);
            const Vector2 br = canvas.CanvasToScreen(box.centre + b[1]);
            device.DrawQuad(nullptr, {tl, Vector2{br.x, tl.y}, br, Vector2{tl.x, br.y}}, {}, colours[i]);
        }
    }
}

namespace {

// Whether the button's middle shows through every mask above it (a level
// button scrolled out of the map is not in reach).
bool ShowsThroughMasks(const Button& b) {
    const Vector2 centre = BoxOf(b).centre;
    for (const Transform* t = b.transform().parent(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (go.GetComponent<Canvas>()) break;
        if (!go.GetComponent<RectMask>()) continue;
        const UIRect* r = go.GetComponent<UIRect>();
        if (r && !r->Box().Contains(centre)) return false;
    }
    return true;
}

}  // namespace

namespace {

// Whether a key may put the focus on `b` once it is in view.
bool Focusable(const Button& b) { return b.isActiveAndEnabled() && b.interactable; }

// The buttons under a row copy, in hierarchy order; every copy is made from
// the same template, so a place in this order names the same button in each.
std::vector<Button*> ButtonsOfCopy(const GameObject& copy) {
    std::vector<Button*> all;
    copy.GetComponentsInChildren<Button>(all, true);
    return all;
}

}  // namespace

UISystem::ListSpot UISystem::SpotOf(const Button& b) {
    const Transform* below = &b.transform();
    for (const Transform* t = below->parent(); t; below = t, t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (go.GetComponent<Canvas>()) break;
        auto* list = go.GetComponent<RecyclingScrollList>();
        if (!list) continue;
        ListSpot spot;
        spot.list = list;
        spot.row = list->RowOf(below->gameObject());
        const std::vector<Button*> all = ButtonsOfCopy(below->gameObject());
        spot.slot = static_cast<int>(std::find(all.begin(), all.end(), &b) - all.begin());
        return spot;
    }
    return {};
}

std::vector<UISystem::RowButton> UISystem::RowButtons(const RecyclingScrollList& list, int row) {
    std::vector<RowButton> out;
    for (const GameObject* copy : list.copies()) {
        if (list.RowOf(*copy) != row || !copy->activeInHierarchy()) continue;
        const std::vector<Button*> all = ButtonsOfCopy(*copy);
        for (size_t i = 0; i < all.size(); ++i)
            if (Focusable(*all[i])) out.push_back({all[i], static_cast<int>(i)});
        break;
    }
    std::stable_sort(out.begin(), out.end(), [](const RowButton& a, const RowButton& b) {
        return std::tie(a.button->focusOrder, a.slot) < std::tie(b.button->focusOrder, b.slot);
    });
    return out;
}

void UISystem::BringIntoView(const Button& b) {
    const ListSpot spot = SpotOf(b);
    if (!spot.list) return;
    const UIRect* view = spot.list->gameObject().GetComponent<UIRect>();
    if (!view) return;
    const UIBox v = view->Box(), box = BoxOf(b);
    const float scale = v.scale.y != 0 ? v.scale.y : 1;
    // The ring too: it is drawn outside the button and must not lie over the bands around the list.
    const float ring = kFocusRingWidth + 2 * kFocusRingEdge;
    const float viewTop = v.centre.y + v.size.y * 0.5f;
    const float at = spot.list->contentPosition();
    spot.list->ScrollToShow(at + (viewTop - (box.centre.y + box.size.y * 0.5f + ring)) / scale,
                            at + (viewTop - (box.centre.y - box.size.y * 0.5f - ring)) / scale);
}

Button* UISystem::StepInList(const ListSpot& spot, NavKey key) {
    RecyclingScrollList& list = *spot.list;
    const bool tab = key == NavKey::Next || key == NavKey::Previous;
    const int step = key == NavKey::Next || key == NavKey::Down ? 1 : -1;
    const auto from = std::make_tuple(focused_->focusOrder, spot.slot);
    const float x = BoxOf(*focused_).centre.x;
    const float before = list.contentPosition();
    // Row by row away from the focused one, each brought into view to be
    // looked at (only the rows in view have buttons); the first row with a
    // button to go to keeps the list where it shows that button.
    for (int row = tab ? spot.row : spot.row + step; row >= 0 && row < list.rowCount; row += step) {
        list.ScrollToShow(list.rowHeight * static_cast<float>(row), list.rowHeight * static_cast<float>(row + 1));
        std::vector<RowButton> here = RowButtons(list, row);
        if (step < 0) std::reverse(here.begin(), here.end());
        Button* best = nullptr;
        float bestDistance = 0;
        for (const RowButton& r : here) {
            if (tab) {
                const auto at = std::make_tuple(r.button->focusOrder, r.slot);
                if (row == spot.row && (step > 0 ? at <= from : at >= from)) continue;
                best = r.button;
                break;
            }
            const float d = std::fabs(BoxOf(*r.button).centre.x - x);
            if (!best || d < bestDistance) {
                best = r.button;
                bestDistance = d;
            }
        }
        if (best) return best;
    }
    list.SetContentPosition(before);
    return nullptr;
}

std::vector<Button*> UISystem::FocusScope() const {
    std::vector<Button*> out;
    if (canvases_.empty()) return out;
    GameObject* hit = HitTest(canvases_.front()->CanvasToScreen({0, 0}));
    if (!hit) return out;
    // The hit's ancestor right under its canvas: a panel's root, or a part of
    // the screen. A panel keeps the keys to itself; otherwise every button
    // of that screen's canvas is in reach (the map and the bands around it).
    Transform* scope = &hit->transform();
    while (scope->parent() && !scope->parent()->gameObject().GetComponent<Canvas>()) scope = scope->parent();
    Transform* root = scope;
    if (!scope->gameObject().GetComponent<RaiseOnOpen>() && scope->parent()) root = scope->parent();
    auto under = [](const Transform* t, const Transform* r) {
        for (; t; t = t->parent())
            if (t == r) return true;
        return false;
    };
    struct Placed {
        Button* button;
        Vector2 at;     // where it stands in reading order
        ListSpot spot;  // set for a button of a scroll list's row
    };
    std::vector<Placed> placed;
    for (Button* b : buttons_) {
        if (!Focusable(*b) || !under(&b->transform(), root) || !ShowsThroughMasks(*b)) continue;
        Placed p{b, BoxOf(*b).centre, SpotOf(*b)};
        // A scroll list's buttons stand together where the list's top-left corner is.
        if (p.spot.list)
            if (const UIRect* r = p.spot.list->gameObject().GetComponent<UIRect>()) {
                const UIBox v = r->Box();
                p.at = {v.centre.x - v.size.x * 0.5f, v.centre.y + v.size.y * 0.5f};
            }
        placed.push_back(p);
    }
    // Reading order: top to bottom, then left to right; a list's buttons by
    // row, then as each row orders them.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.spot.list && a.spot.list == b.spot.list)
            return std::tie(a.spot.row, a.button->focusOrder, a.spot.slot) <
                   std::tie(b.spot.row, b.button->focusOrder, b.spot.slot);
        if (std::fabs(a.at.y - b.at.y) > 20) return a.at.y > b.at.y;
        return a.at.x < b.at.x;
    });
    for (const Placed& p : placed) out.push_back(p.button);
    return out;
}

void UISystem::EndOfFrame() {
    // A ring left on a button that a panel now covers (the panel that button
    // opened) or that went away moves to the first button in reach, so the
    // ring is always where Enter would press. A panel that opens by itself
    // (the end of a level) gets no ring until a key asks for one: a key
    // meant for the board must not press its first button.
    if (!keysInUse_ || !focused_) return;
    const std::vector<Button*> scope = FocusScope();
    if (std::find(scope.begin(), scope.end(), focused_) != scope.end()) return;
    focused_ = scope.empty() ? nullptr : scope.front();
}

bool UISystem::Navigate(NavKey key) {
    if (key == NavKey::Recall) return false;
    keysInUse_ = true;
    const std::vector<Button*> scope = FocusScope();
    if (scope.empty()) {
        focused_ = nullptr;
        return false;
    }
    auto at = std::find(scope.begin(), scope.end(), focused_);
    if (at == scope.end()) {
        // The first key on a panel shows where the focus is; it presses nothing.
        focused_ = scope.front();
        BringIntoView(*focused_);
        return true;
    }
    if (key == NavKey::Select) {
        focused_->Click();
        return true;
    }
    const size_t i = static_cast<size_t>(at - scope.begin()), n = scope.size();
    // Inside a scroll list the keys walk its rows, scrolling it, before
    // they leave it: every row's buttons are reachable, not only those in view.
    const ListSpot spot = SpotOf(*focused_);
    if (spot.list && key != NavKey::Left && key != NavKey::Right) {
        if (Button* b = StepInList(spot, key)) {
            focused_ = b;
            BringIntoView(*b);
            return true;
        }
    }
    if (key == NavKey::Next || key == NavKey::Previous) {
        // Past the list's last (or before its first) button, whatever its
        // buttons in view are: the list had none further that way.
        const size_t step = key == NavKey::Next ? 1 : n - 1;
        size_t j = (i + step) % n;
        while (spot.list && j != i && SpotOf(*scope[j]).list == spot.list) j = (j + step) % n;
        focused_ = scope[j];
        BringIntoView(*focused_);
        return true;
    }
    // The nearest button in the direction pressed; none there keeps the focus.
    const Vector2 dir = key == NavKey::Left ? Vector2{-1, 0} : key == NavKey::Right ? Vector2{1, 0}
                        : key == NavKey::Up ? Vector2{0, 1} : Vector2{0, -1};
    const Vector2 from = BoxOf(*focused_).centre;
    Button* best = nullptr;
    float bestCost = 0;
    for (Button* b : scope) {
        if (b == focused_) continue;
        const Vector2 d = BoxOf(*b).centre - from;
        const float along = Vector2::Dot(d, dir);
        if (along <= 1) continue;
        const float cost = along + 2 * std::fabs(d.x * dir.y - d.y * dir.x);
        if (!best || cost < bestCost) {
            best = b;
            bestCost = cost;
        }
    }
    if (best) {
        focused_ = best;
        BringIntoView(*best);
    }
    return true;
}

GameObject* UISystem::HitTest(Vector2 screen) const {
    // Canvases on top first; among equal sort orders the later one is on top.
    // An insertion sort into a kept list: a touch allocates nothing (a
    // stable sort would borrow a buffer from the heap every time).
    std::vector<const Canvas*>& sorted = hitOrder_;
    sorted.assign(canvases_.rbegin(), canvases_.rend());
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Canvas* c = sorted[i];
        size_t j = i;
        for (; j > 0 && c->sortOrder > sorted[j - 1]->sortOrder; --j) sorted[j] = sorted[j - 1];
        sorted[j] = c;
    }
    for (const Canvas* c : sorted) {
        const Vector2 p = c->ScreenToCanvas(screen);
        GameObject* hit = nullptr;
        const UIBox root{{0, 0}, c->size(), {1, 1}, 0};
        VisitTree(c->gameObject(), root, nullptr, *c, [&](GameObject& go, const UIBox& box, const UIBox* clip) {
            if (clip && !clip->Contains(p)) return;  // masked away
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
            // Whatever phase is neither down nor drag ends the press.
            return PointerUp(e.position);
        case InputEvent::Kind::Click: return ClickByName(e);
        case InputEvent::Kind::Slider: return SetSlider(e.value);
        // Acts on the key going down only; its release is reported as not handled.
        case InputEvent::Kind::Nav: return e.phase == PointerPhase::Down && Navigate(e.nav);
        case InputEvent::Kind::Wheel: return Wheel(e.position, e.value);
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

PointerArea* UISystem::DraggingAreaAbove(Transform& from) {
    for (Transform* t = from.parent(); t; t = t->parent()) {
        if (auto* a = t->gameObject().GetComponent<PointerArea>(); a && a->enabled() && a->dragFromChildren) return a;
        // Checked after the area, so a PointerArea on the canvas object itself still counts.
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    return nullptr;
}

bool UISystem::Wheel(Vector2 screen, float notches) {
    // The wheel is the pointer's: as a press does, it hides the ring (which
    // would otherwise jump away from a button it scrolls out of view).
    keysInUse_ = false;
    focused_ = nullptr;
    GameObject* hit = HitTest(screen);
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        if (auto* a = t->gameObject().GetComponent<PointerArea>(); a && a->enabled()) {
            a->onScroll.Raise(notches);
            return true;
        }
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    return hit != nullptr;
}

bool UISystem::PointerDown(Vector2 screen) {
    // A pointer player sees no ring until a key is pressed again.
    keysInUse_ = false;
    focused_ = nullptr;
    pressed_ = nullptr;
    pressKind_ = PressKind::None;
    dragParent_ = nullptr;
    GameObject* hit = HitTest(screen);
    if (!hit) return false;
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        GameObject& go = t->gameObject();
        if (auto* b = go.GetComponent<Button>(); b && b->enabled()) {
            // A disabled button takes the touch without acting on it, but a
            // drag from it still moves the area around it.
            if (b->interactable) {
                pressed_ = b;
                pressKind_ = PressKind::Button;
            }
            dragParent_ = DraggingAreaAbove(*t);
            downAt_ = screen;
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
    // PressKind::None here means the press went down on a button that isn't interactable; it can
    // still become a drag.
    if (dragParent_ && (pressKind_ == PressKind::Button || pressKind_ == PressKind::None)) {
        const Canvas* c = CanvasOf(*dragParent_);
        // Measured in canvas units, so the threshold feels the same at every scale: at a scale
        // factor of 2 it takes 48 screen pixels. Without a canvas the distance stays 0 and the
        // press never turns into a drag.
        const float moved = c ? (c->ScreenToCanvas(screen) - c->ScreenToCanvas(downAt_)).Magnitude() : 0.0f;
        if (moved <= kDragThreshold) return true;
        // The press was the start of a drag: the area takes it from where it began.
        PointerArea* a = dragParent_;
        // From here the area owns the press, so lifting the finger no longer clicks the button.
        dragParent_ = nullptr;
        pressed_ = a;
        pressKind_ = PressKind::Area;
        exited_ = false;
        a->onPointerDown.Raise(downAt_);
        if (pressed_ != a) return true;  // the handler let go of it
    }
    if (!pressed_) return dragParent_ != nullptr;
    if (pressKind_ == PressKind::Slider) {
        SetSliderFromScreen(*static_cast<Slider*>(pressed_), screen);
    } else if (pressKind_ == PressKind::Area) {
        auto* a = static_cast<PointerArea*>(pressed_);
        a->onDrag.Raise(screen);
        // The handler may have disabled the area.
        if (pressed_ == a && !exited_) {
            const Canvas* c = CanvasOf(*a);
            // Exit is raised once per press: exited_ stays set even if the pointer comes back,
            // while onDrag keeps coming outside the box.
            if (c && !BoxOf(*a).Contains(c->ScreenToCanvas(screen))) {
                exited_ = true;
                a->onPointerExit.Raise(screen);
            }
        }
    }
    return true;
}

bool UISystem::PointerUp(Vector2 screen) {
    // With no pressed element, a waiting dragParent_ shows that a disabled button took the down,
    // so the matching up is claimed as well.
    const bool tookDown = dragParent_ != nullptr;
    dragParent_ = nullptr;
    if (!pressed_) return tookDown;
    Component* target = pressed_;
    const PressKind kind = pressKind_;
    // Cleared before any handler runs, so a handler sees no press in progress.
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
        // Letting go outside the button's box cancels the click.
        if (c && BoxOf(*b).Contains(c->ScreenToCanvas(screen))) b->Click();
    }
    return true;
}

bool UISystem::ClickByName(const InputEvent& e) {
    const std::string_view name = e.target;
    Button* found = nullptr;
    for (Button* b : buttons_) {
        // The first interactable match wins. Failing that, the first active match is kept so the
        // refusal below can be logged.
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
    // Walking up from the hit lets a caption on the button resolve to the button itself. A
    // covering panel leads to another button or to none, and the click is refused.
    for (Transform* t = hit ? &hit->transform() : nullptr; t && !receiver; t = t->parent()) {
        if (auto* b = t->gameObject().GetComponent<Button>(); b && b->enabled()) receiver = b;
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    if (receiver != found) {
        const std::string why = "click \"" + std::string(name) + "\" would not reach the button: " +
                                (hit ? "\"" + hit->name() + "\" is on top of it" : std::string("it is off the screen"));
        Log::Warning("UI", why);
        // Only an event that names its source ends the run, with exit code 2; others just leave
        // the warning.
        if (!e.source.empty()) Runtime::Get().RequestExit(2, e.source + ": " + why);
        return true;
    }
    found->Click();
    return true;
}

// Sets the first active slider in the order they were added, without raising its pointer events or
// checking whether it is interactable.
bool UISystem::SetSlider(float value) {
    for (Slider* s : sliders_) {
        if (!s->isActiveAndEnabled()) continue;
        s->SetValue(value);
        return true;
    }
    return false;
}

}  // namespace bv
