#pragma once
// Keyboard and game-controller events, as the game reads them: SDL's events
// in, the runtime's input events out (queued for the next frame).
//
// Keyboard: Left/Right (or A/D) turn the aim, Up/Down (W/S) and Tab
// (Shift+Tab back) move the focus between panel buttons, Space or Enter fire
// or press the focused button, R or Backspace recall, Escape is the back key.
// Game controller (SDL's game controller mapping): the left stick or the
// d-pad turns the aim, the d-pad and shoulders move the focus, A fires or
// presses, X recalls, B and Back are the back key.
union SDL_Event;

namespace bv::sdl_input {

// Queues what `ev` means; false when it is no key or controller event.
bool Queue(const SDL_Event& ev);
// Closes every controller opened on a device-added event.
void CloseControllers();

// Stick travel below this share of the range counts as centred.
constexpr float kStickDeadZone = 0.25f;
// Stick travel beyond this share moves the focus one step.
constexpr float kStickStep = 0.6f;

}  // namespace bv::sdl_input
