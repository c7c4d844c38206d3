/*
 * Raises a click event with a brief shrink that Update times out, and stays registered with
 * UISystem only while enabled.
 */
#include "platform/ui/Button.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/UISystem.h"

namespace bv {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // A repeat click during the feedback restarts the timer but keeps the saved scale; saving
    // again would store the shrunken one as rest.
    if (!pressed_) {
        pressed_ = true;
        restScale_ = transform().localScale();
        transform().SetLocalScale(restScale_ * kPressScale);
    }
    pressLeft_ = kPressSeconds;
    onClick.Raise();
    return true;
}

void Button::EndFeedback() {
    if (!pressed_) return;
    pressed_ = false;
    pressLeft_ = 0;
    transform().SetLocalScale(restScale_);
}

void Button::Update() {
    if (!pressed_) return;
    pressLeft_ -= Time::unscaledDeltaTime();
    if (pressLeft_ <= 0) EndFeedback();
}

void Button::OnEnable() { UISystem::Get().AddButton(this); }

void Button::OnDisable() {
    EndFeedback();
    UISystem::Get().Forget(this);
    UISystem::Get().RemoveButton(this);
}

}  // namespace bv
