#include "screens/SimpleTouchPad.h"

#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/PointerArea.h"

namespace bv {
namespace {

// The runtime follows a single pointer: the mouse or the first finger.
constexpr int32_t kPointer = 0;

}  // namespace

void SimpleTouchPad::Awake() {
    area_ = gameObject().GetComponent<PointerArea>();
    if (!area_) return;  // fed by hand (tests, scenes without a touch area)
    SimpleTouchPad* self = this;
    // The area reports y down; the pad works with y up, so an upward drag is positive.
    area_->onPointerDown.Subscribe([self](Vector2 p) { self->TouchDown(kPointer, {p.x, -p.y}); }, this);
    area_->onDrag.Subscribe([self](Vector2 p) { self->TouchDrag(kPointer, {p.x, -p.y}); }, this);
    area_->onPointerUp.Subscribe([self](Vector2) { self->TouchUp(kPointer); }, this);
}

void SimpleTouchPad::OnEnable() {
    direction = {0, 0};
    touched = false;
}

void SimpleTouchPad::TouchDown(int32_t id, Vector2 position) {
    if (touched) return;
    touched = true;
    pointerId = id;
    origin = position;
}

void SimpleTouchPad::TouchDrag(int32_t id, Vector2 position) {
    if (!touched || id != pointerId) return;
    direction = (position - origin).Normalized();
    char line[96];
    std::snprintf(line, sizeof line, "touch pad direction (%.3f, %.3f)", direction.x, direction.y);
    Log::Debug("INPUT", line);
}

void SimpleTouchPad::TouchUp(int32_t id) {
    if (!touched || id != pointerId) return;
    direction = {0, 0};
    touched = false;
}

Vector2 SimpleTouchPad::GetDirection() {
    smoothDirection = Vector2::MoveTowards(smoothDirection, direction, smoothing);
    return smoothDirection;
}

}  // namespace bv
