#pragma once
// A horizontal slider over its UIRect: value 0..1 from the left edge to the
// right. Pressing sets the value under the pointer and dragging follows it.
// Optional parts: a filled image showing the value and a handle rectangle
// moved along the width (both must live at least as long as the slider).
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace bv {

class Image;
class UIRect;

class Slider : public Component {
public:
    bool interactable = true;
    Image* fillImage = nullptr;  // fillAmount follows the value
    UIRect* handle = nullptr;    // anchored position follows the value

    Event<float> onValueChanged;
    Event<> onPointerDown;
    Event<> onPointerUp;

    float value() const { return value_; }
    // Clamps to 0..1 and raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    std::string_view TypeName() const override { return "Slider"; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void UpdateParts();
    float value_ = 0;
};

}  // namespace bv
