#pragma once
// Routes pointer, click-by-name and slider events to the UI, and draws the
// canvases. The topmost element under the pointer gets a press: higher canvas
// sort order first, then later in the hierarchy (later siblings on top). The
// press goes to the nearest Button, Slider or PointerArea at or above the hit
// object; a hit on a plain graphic (a panel's background) is swallowed. A
// press on a button inside a PointerArea with dragFromChildren turns into that
// area's drag once it moves past a small threshold. The mouse wheel goes to
// the nearest PointerArea at or above the object under the pointer. RectMask
// clips drawing and hits below its object.
// Registered with the runtime while any canvas is enabled.
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Runtime.h"

namespace bv {

class Button;
class Canvas;
class Component;
class GameObject;
class PointerArea;
class RecyclingScrollList;
class RenderDevice;
class Slider;
class Transform;

class UISystem : public RuntimeSystem {
public:
    static UISystem& Get();

    bool HandleInput(const InputEvent& e) override;
    void DrawCanvas(const Canvas& canvas, RenderDevice& device);
    // The drawing walk over the whole tree, hidden objects and switched-off
    // graphics too, on a preparing device: the panels a screen opens later
    // (the end of a level, a skill's counter) find their pictures, copies and
    // text made when the screen was built.
    void PrepareCanvas(const Canvas& canvas, RenderDevice& device);

    // The object that would take a press at `screen` (logical pixels), or null.
    GameObject* HitTest(Vector2 screen) const;

    // Bookkeeping called by the UI components themselves.
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void AddButton(Button* b);
    void RemoveButton(Button* b);
    void AddSlider(Slider* s);
    void RemoveSlider(Slider* s);
    // Drops a pressed element that is going away.
    void Forget(const Component* c);

    // Keyboard and controller focus: the button Select presses, drawn with a
    // ring. The buttons in reach are those of the panel on top (found under
    // the middle of the screen), else of that screen's canvas; none while the
    // play area is on top, so the keys aim instead. Null until a key moves it.
    // A scroll list's buttons come as one group in its place, row by row;
    // the keys walk on into rows out of view, scrolling the list, and the
    // focused button is always scrolled wholly into view, ring and all.
    Button* focused() const { return focused_; }
    std::vector<Button*> FocusScope() const;
    static constexpr float kFocusRingWidth = 8;  // reference pixels: the dark core band
    static constexpr float kFocusRingEdge = 4;   // the white bands either side of it
    void EndOfFrame() override;

private:
    enum class PressKind { None, Button, Slider, Area };
    bool PointerDown(Vector2 screen);
    bool PointerDrag(Vector2 screen);
    bool PointerUp(Vector2 screen);
    // Presses the named button as a pointer at its centre would: refused (with
    // a log line, and the script's run failed) when something else takes that press.
    bool ClickByName(const InputEvent& e);
    bool Wheel(Vector2 screen, float notches);
    static PointerArea* DraggingAreaAbove(Transform& from);
    bool SetSlider(float value);
    void SetSliderFromScreen(Slider& s, Vector2 screen);
    bool Navigate(NavKey key);
    // A button in a scroll list's row: the list, the row shown, and the
    // button's place among that row copy's buttons.
    struct ListSpot {
        RecyclingScrollList* list = nullptr;
        int row = -1;
        int slot = -1;
    };
    struct RowButton {
        Button* button;
        int slot;
    };
    static ListSpot SpotOf(const Button& b);
    // The focusable buttons of a row the list shows, in Tab order.
    static std::vector<RowButton> RowButtons(const RecyclingScrollList& list, int row);
    static void BringIntoView(const Button& b);
    // Where `key` takes the focus inside the focused button's list, scrolling
    // it; null (the list as it was) when the list has nothing that way.
    Button* StepInList(const ListSpot& spot, NavKey key);
    void DrawFocusRing(const Canvas& canvas, RenderDevice& device) const;

    std::vector<Canvas*> canvases_;
    mutable std::vector<const Canvas*> hitOrder_;  // HitTest's sorted canvases, room kept
    std::vector<Button*> buttons_;
    std::vector<Slider*> sliders_;
    PressKind pressKind_ = PressKind::None;
    Component* pressed_ = nullptr;
    bool exited_ = false;
    // A pressed button's nearest area that takes drags from its children.
    PointerArea* dragParent_ = nullptr;
    Vector2 downAt_;
    Button* focused_ = nullptr;
    // A key moved the focus since the pointer was last used.
    bool keysInUse_ = false;
};

}  // namespace bv
