/*
 * Builds an invisible full-screen pad and turns its pointer events into calls on the play
 * controller. Create wires the pad while it is inactive; activating it subscribes four handlers,
 * which all pass through Forward. The event's position is dropped, since the controller reads the
 * touch itself.
 */
#include "aim/AimTouchArea.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/UIRect.h"

namespace bv {

AimTouchArea* AimTouchArea::Create(PlayGameControll& controller) {
    GameObject* canvasObject = GameObject::Create("AimTouchCanvas");
    canvasObject->AddComponent<Canvas>()->sortOrder = kSortOrder;
    UIRect* rect = UIRect::Create("AimTouchArea", &canvasObject->transform(), {0, 0}, {0, 0});
    rect->Stretch();
    GameObject& go = rect->gameObject();
    // Added while inactive so the pad subscribes once, with its fields set.
    go.SetActive(false);
    auto* area = go.AddComponent<PointerArea>();
    auto* pad = go.AddComponent<AimTouchArea>();
    pad->controller = &controller;
    pad->area = area;
    go.SetActive(true);
    return pad;
}

void AimTouchArea::OnEnable() {
    // Without an area there is nothing to listen to, so a pad not built by Create stays silent
    // until its field is set and it is enabled again.
    if (!area) return;
    // Plain captures of this pad only: the handlers are copied by every raise.
    AimTouchArea* self = this;
    area->onPointerDown.Subscribe([self](Vector2) { self->Forward(Gesture::Down); }, this);
    area->onDrag.Subscribe([self](Vector2) { self->Forward(Gesture::Drag); }, this);
    area->onPointerUp.Subscribe([self](Vector2) { self->Forward(Gesture::Up); }, this);
    area->onPointerExit.Subscribe([self](Vector2) { self->Forward(Gesture::Exit); }, this);
}

void AimTouchArea::Forward(Gesture g) {
    if (!controller) return;
    switch (g) {
        case Gesture::Down: controller->PointerDown(); break;
        case Gesture::Drag: controller->PointerDrag(); break;
        case Gesture::Up: controller->PointerUp(); break;
        // Exit clears the controller's `down` flag, so a release that follows it fires nothing.
        case Gesture::Exit: controller->PointerExit(); break;
    }
}

void AimTouchArea::OnDisable() {
    if (!area) return;
    // The pad passed itself as owner when subscribing, so this removes its own handlers and
    // re-enabling does not double them.
    area->onPointerDown.UnsubscribeAll(this);
    area->onDrag.UnsubscribeAll(this);
    area->onPointerUp.UnsubscribeAll(this);
    area->onPointerExit.UnsubscribeAll(this);
}

}  // namespace bv
