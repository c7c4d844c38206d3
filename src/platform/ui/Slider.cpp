/*
 * Keeps the value within 0..1 and pushes it to the fill image and handle; enabling and disabling
 * registers the slider with the UI system and removes it.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"

namespace bv {

void Slider::SetValue(float v) {
    if (std::isnan(v)) {
        Log::Warning("UI", "slider \"" + gameObject().name() + "\" refused a NaN value");
        return;
    }
    const float old = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping: at value 1, SetValue(3) raises nothing.
    if (value_ != old) onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    if (std::isnan(v)) return;
    value_ = math::Clamp01(v);
    UpdateParts();
}

void Slider::UpdateParts() {
    if (fillImage) fillImage->fillAmount = value_;
    if (handle) {
        const UIRect* own = gameObject().GetComponent<UIRect>();
        const float width = own ? own->sizeDelta.x : 0.0f;
        const Vector2 p = handle->anchoredPosition();
        // Measured from the middle: value 0.75 on a width of 400 puts the handle at +100.
        handle->SetAnchoredPosition({(value_ - 0.5f) * width, p.y});
    }
}

void Slider::OnEnable() { UISystem::Get().AddSlider(this); }

void Slider::OnDisable() {
    UISystem::Get().Forget(this);
    UISystem::Get().RemoveSlider(this);
}

}  // namespace bv
