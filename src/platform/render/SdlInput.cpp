/*
 * Turns SDL's keyboard, text and controller events into InputEvents on the runtime's queue. Queue
 * picks a handler by event type; Key, Button and Stick translate the event and pass it on through
 * Nav, Back or Axis, which fill in and queue it. A result of true means the event belongs here,
 * even when nothing was queued for it, as with a key repeat. Two things last between events: the
 * map of open controllers and the row the left stick last stood in, and CloseControllers resets
 * both.
 */
#include "platform/render/SdlInput.h"

#include <SDL.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace bv::sdl_input {
namespace {

// Keyed by instance id, because that is what a removal event carries. Each pointer here is an open
// handle that has to be closed before its entry goes.
std::map<SDL_JoystickID, SDL_GameController*>& Controllers() {
    static std::map<SDL_JoystickID, SDL_GameController*> open;
    return open;
}

// Where the left stick's y stood last: -1 up, 0 centre, 1 down (a step per push).
int& StickRow() {
    static int row = 0;
    return row;
}

void Nav(NavKey key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Nav;
    e.nav = key;
    e.phase = down ? PointerPhase::Down : PointerPhase::Up;
    Runtime::Get().QueueInput(e);
}

void Back() {
    InputEvent e;
    e.kind = InputEvent::Kind::BackKey;
    Runtime::Get().QueueInput(e);
}

void Axis(float value) {
    InputEvent e;
    e.kind = InputEvent::Kind::AimAxis;
    e.value = value;
    Runtime::Get().QueueInput(e);
}

bool Key(const SDL_KeyboardEvent& k, bool down) {
    const SDL_Scancode sc = k.keysym.scancode;
    if (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_AC_BACK) {
        // Back has no release event: it is queued once on the first press, and repeats and the
        // release are swallowed.
        if (down && !k.repeat) Back();
        return true;
    }
    // While a field takes typing, letters and digits are characters (they
    // arrive as text) and Backspace erases, instead of turning the aim.
    if (Input::typing()) {
        // Both ranges lean on SDL's scancode order, where the letters are followed by 1 to 9 and
        // then 0, on the main row and on the keypad alike. That is why each range ends at 0 and
        // not at 9.
        const bool character = (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) ||
                               (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0);
        if (character) return true;
        if (sc == SDL_SCANCODE_BACKSPACE) {
            // Repeats are let through here, so a held Backspace goes on erasing. The release
            // queues nothing but is still consumed, or it would reach the switch below as a Recall
            // release.
            if (down) {
                InputEvent e;
                e.kind = InputEvent::Kind::Text;
                e.target = "\b";
                Runtime::Get().QueueInput(e);
            }
            return true;
        }
    }
    NavKey nav;
    switch (sc) {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_A: nav = NavKey::Left; break;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_D: nav = NavKey::Right; break;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_W: nav = NavKey::Up; break;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_S: nav = NavKey::Down; break;
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: nav = NavKey::Select; break;
        case SDL_SCANCODE_R:
        case SDL_SCANCODE_BACKSPACE: nav = NavKey::Recall; break;
        case SDL_SCANCODE_TAB: nav = (k.keysym.mod & KMOD_SHIFT) ? NavKey::Previous : NavKey::Next; break;
        default: return false;
    }
    // A held key turns the aim on its own; repeats would only re-press buttons.
    if (k.repeat) return true;
    Nav(nav, down);
    return true;
}

bool Button(const SDL_ControllerButtonEvent& b, bool down) {
    switch (b.button) {
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_B:
            // Only the press goes back; the release is consumed without an event.
            if (down) Back();
            return true;
        case SDL_CONTROLLER_BUTTON_A: Nav(NavKey::Select, down); return true;
        case SDL_CONTROLLER_BUTTON_X: Nav(NavKey::Recall, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: Nav(NavKey::Left, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: Nav(NavKey::Right, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: Nav(NavKey::Up, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: Nav(NavKey::Down, down); return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: Nav(NavKey::Next, down); return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: Nav(NavKey::Previous, down); return true;
        default: return false;
    }
}

bool Stick(const SDL_ControllerAxisEvent& a) {
    // The axis runs from -32768 to 32767, so full travel to the negative side would come out just
    // below -1 without the clamp.
    const float v = std::fmax(-1.0f, static_cast<float>(a.value) / 32767.0f);
    if (a.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        // Rescaled past the dead zone, so a light push turns slowly.
        const float mag = std::fabs(v) < kStickDeadZone ? 0.0f : (std::fabs(v) - kStickDeadZone) / (1 - kStickDeadZone);
        // The range from the dead zone to full travel is stretched over 0 to 1, then given its
        // sign back. With a dead zone of 0.25, a push of -0.625 gives (0.625 - 0.25) / 0.75 = 0.5
        // and is queued as -0.5.
        Axis(std::copysign(mag, v));
        return true;
    }
    if (a.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // SDL's y grows downwards. One focus step per push past kStickStep.
        int& row = StickRow();
        // Between the dead zone and the step the old row is kept, so a stick trembling near one
        // threshold does not step again and again. Pushed to 0.7 the row becomes 1; eased back to
        // 0.4 it is still 1; only below 0.25 does it return to 0, and a new push can count.
        const int now = v <= -kStickStep ? -1 : v >= kStickStep ? 1 : (std::fabs(v) < kStickDeadZone ? 0 : row);
        if (now != row) {
            // The old direction is released before the new one is pressed. A flick straight from
            // up to down therefore queues Up released, then Down pressed, and no key is left held.
            if (row != 0) Nav(row < 0 ? NavKey::Up : NavKey::Down, false);
            if (now != 0) Nav(now < 0 ? NavKey::Up : NavKey::Down, true);
            row = now;
        }
        return true;
    }
    return false;
}

}  // namespace

bool Queue(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_KEYDOWN: return Key(ev.key, true);
        case SDL_TEXTINPUT: {
            InputEvent e;
            e.kind = InputEvent::Kind::Text;
            e.target = ev.text.text;
            Runtime::Get().QueueInput(e);
            return true;
        }
        case SDL_KEYUP: return Key(ev.key, false);
        case SDL_CONTROLLERBUTTONDOWN: return Button(ev.cbutton, true);
        case SDL_CONTROLLERBUTTONUP: return Button(ev.cbutton, false);
        case SDL_CONTROLLERAXISMOTION: return Stick(ev.caxis);
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device `which` is a device index, while for a removed one it is an
            // instance id. The id is therefore asked of the opened controller and used as the key,
            // so that the removal can find it.
            SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
            if (!pad) {
                Log::Warning("INPUT", std::string("cannot open game controller: ") + SDL_GetError());
                return true;
            }
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            Controllers()[id] = pad;
            const char* name = SDL_GameControllerName(pad);
            Log::Info("INPUT", std::string("game controller connected: ") + (name ? name : "unnamed"));
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto& open = Controllers();
            if (auto it = open.find(ev.cdevice.which); it != open.end()) {
                SDL_GameControllerClose(it->second);
                open.erase(it);
                Log::Info("INPUT", "game controller disconnected");
            }
            return true;
        }
        default: return false;
    }
}

void CloseControllers() {
    for (auto& [id, pad] : Controllers()) SDL_GameControllerClose(pad);
    Controllers().clear();
    // Back to centre, so the first push after a reopening counts as a new step.
    StickRow() = 0;
}

}  // namespace bv::sdl_input

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A phone's back gesture in a browser is a step back in the page's history:
// the page's script keeps one entry of its own on top and calls this when the
// browser goes back over it, so it acts as the back key.
extern "C" EMSCRIPTEN_KEEPALIVE void bv_page_back() { bv::sdl_input::Back(); }
#endif
