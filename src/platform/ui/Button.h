#pragma once
// A pressable UI element. A press that starts and ends on the button (or a
// click by name from a script) runs onClick once; the button then shrinks to
// 95% for 0.1 s of unscaled time, so the feedback shows even while paused.
// A button that is not interactable is drawn grey and swallows presses.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace bv {

class Button : public Behaviour {
public:
    static constexpr float kPressScale = 0.95f;
    static constexpr float kPressSeconds = 0.1f;

    bool interactable = true;
    // Multiplies the graphics of the button's object while not interactable.
    Color disabledTint = Color::FromBytes(200, 200, 200, 128);
    // Where Tab takes the focus among the buttons of one scroll list's row
    // (lower first); elsewhere the reading order decides. A row that runs
    // right to left numbers its buttons so Tab follows them.
    int focusOrder = 0;
    Event<> onClick;

    // Runs the click handlers and the press feedback; does nothing (and
    // returns false) when not interactable or not active.
    bool Click();
    bool pressFeedbackRunning() const { return pressed_; }

    std::string_view TypeName() const override { return "Button"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EndFeedback();
    bool pressed_ = false;
    float pressLeft_ = 0;
    Vector3 restScale_{1, 1, 1};
};

}  // namespace bv
