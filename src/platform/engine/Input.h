#pragma once
// Input as the game reads it each frame: one pointer (mouse or first finger,
// in screen pixels, y down) and the back key. The runtime feeds it from SDL
// events, an --input script or a test, at the start of every frame.
#include <string>
#include <utility>

#include "platform/engine/Math.h"

namespace bv {

enum class PointerPhase { Down, Drag, Up };

// Keys and controller buttons as the game means them (src/platform/render/SdlInput.h
// maps the devices): turn the aim or move the focus, fire or press, recall.
enum class NavKey { Left, Right, Up, Down, Select, Recall, Next, Previous };
constexpr int kNavKeyCount = 8;

// One queued input event. World-unit pointer positions (scripts, tests) are
// converted to screen pixels through the main camera before routing.
struct InputEvent {
    // Visible: the window was shown again (flag true) or minimised / hidden
    // (flag false); while hidden the game does not advance.
    // Nav: a key or button went down or up (phase Down / Up); AimAxis: the
    // stick's sideways travel in `value`, -1 (left) to 1. Text: characters
    // typed on a keyboard, in `target` (UTF-8), for whatever takes typing.
    // Resize: a script's window size (width, height in `position`); the app
    // hands it to the display rather than the runtime's queue.
    enum class Kind { Pointer, BackKey, Click, Slider, Quit, Focus, Pause, Visible, Wheel, Nav, AimAxis, Text, Resize };
    Kind kind = Kind::Pointer;
    PointerPhase phase = PointerPhase::Down;
    Vector2 position;           // screen pixels, or world units if inWorldUnits
    bool inWorldUnits = false;
    std::string target;         // Click: object name
    float value = 0;            // Slider value; Wheel: notches, positive away from the user
    bool flag = false;          // Focus gained / paused / visible
    NavKey nav = NavKey::Select;  // Nav
    // Where a scripted event came from ("play.jsonl:12"); a scripted event that
    // cannot act (a click that would not reach its button) fails the run there.
    std::string source;

    static InputEvent PointerAt(PointerPhase phase, Vector2 at, bool worldUnits) {
        InputEvent e;
        e.kind = Kind::Pointer;
        e.phase = phase;
        e.position = at;
        e.inWorldUnits = worldUnits;
        return e;
    }
    static InputEvent ClickOn(std::string objectName) {
        InputEvent e;
        e.kind = Kind::Click;
        e.target = std::move(objectName);
        return e;
    }
};

class Input {
public:
    static bool GetMouseButtonDown(int button = 0) { return button == 0 && down_; }
    static bool GetMouseButton(int button = 0) { return button == 0 && held_; }
    static bool GetMouseButtonUp(int button = 0) { return button == 0 && up_; }
    // Screen pixels, origin top-left.
    static Vector2 mousePosition() { return position_; }
    static bool GetBackKeyDown() { return back_; }
    // A key or button that went down this frame and that no panel took.
    static bool GetNavDown(NavKey k) { return navDown_[static_cast<int>(k)]; }
    // Held since a press that no panel took.
    static bool GetNav(NavKey k) { return navHeld_[static_cast<int>(k)]; }
    // The stick's sideways travel, -1 to 1 (0 in its dead zone).
    static float aimAxis() { return axis_; }
    // True when the pointer event of this frame was taken by a UI element, so
    // world touch handlers can ignore it.
    static bool pointerOverUI() { return overUI_; }
    // A field that takes typing is open: keys that type characters are not
    // aim or focus keys meanwhile (a count: each SetTyping(true) needs its false).
    static bool typing() { return typing_ > 0; }
    static void SetTyping(bool on) { typing_ = on ? typing_ + 1 : (typing_ > 0 ? typing_ - 1 : 0); }

private:
    friend class Runtime;
    friend class InputRouter;
    static void BeginFrame() {
        down_ = up_ = back_ = false;
        for (bool& d : navDown_) d = false;
    }
    static void ReleaseHeld() {
        for (bool& h : navHeld_) h = false;
        axis_ = 0;
    }
    static void Reset() {
        down_ = held_ = up_ = back_ = overUI_ = false;
        position_ = {};
        for (int i = 0; i < kNavKeyCount; ++i) navDown_[i] = navHeld_[i] = false;
        axis_ = 0;
    }

    static inline bool down_ = false, held_ = false, up_ = false, back_ = false, overUI_ = false;
    static inline Vector2 position_{};
    static inline bool navDown_[kNavKeyCount] = {};
    static inline bool navHeld_[kNavKeyCount] = {};
    static inline float axis_ = 0;
    static inline int typing_ = 0;
};

}  // namespace bv
