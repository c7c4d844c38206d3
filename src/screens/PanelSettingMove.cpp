/*
 * Slides a panel left by kDistance when enabled and back again when Move is called, then
 * deactivates panelSetting. Two flags, never both set, tell Update which way to go.
 */
#include "screens/PanelSettingMove.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace bv {
namespace {

Vector3 MoveTowards(Vector3 from, Vector3 to, float maxStep) {
    const Vector2 xy = Vector2::MoveTowards(from.xy(), to.xy(), maxStep);
    // Only x and y glide; z takes the target's value on the first step.
    return {xy.x, xy.y, to.z};
}

}  // namespace

void PanelSettingMove::OnEnable() {
    // The resting place is read anew on each showing, so OnDisable must restore it or the panel
    // would drift left.
    posStart = transform().localPosition();
    target = posStart - Vector3{kDistance, 0, 0};
    opening_ = true;
    closing_ = false;
}

void PanelSettingMove::OnDisable() {
    // Shown again later, the panel must start from its resting place.
    if (opening_ || closing_) transform().SetLocalPosition(posStart);
    opening_ = closing_ = false;
}

void PanelSettingMove::Move() {
    opening_ = false;
    closing_ = true;
}

void PanelSettingMove::Update() {
    const float step = kSpeed * Time::deltaTime();
    if (opening_) {
        transform().SetLocalPosition(MoveTowards(transform().localPosition(), target, step));
        // This exact comparison relies on the last step landing on the target itself.
        if (transform().localPosition() == target) opening_ = false;
    } else if (closing_) {
        transform().SetLocalPosition(MoveTowards(transform().localPosition(), posStart, step));
        if (transform().localPosition() == posStart) {
            closing_ = false;
            if (panelSetting) panelSetting->SetActive(false);
        }
    }
}

}  // namespace bv
