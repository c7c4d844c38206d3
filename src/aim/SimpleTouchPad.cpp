/*
 * Lays a full-screen pointer area on its own canvas and routes its four events to the controller's
 * aim methods. Create sets the fields before activation, because OnEnable subscribes only if the
 * area is known. OnDisable undoes this by owner, so enabling and disabling can alternate.
 */
#include "aim/SimpleTouchPad.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/UIRect.h"

namespace bv {

SimpleTouchPad* SimpleTouchPad::Create(PlayGameControll& controller) {
    GameObject* canvasObject = GameObject::Create("TouchPadCanvas");
    canvasObject->AddComponent<Canvas>()->sortOrder = kSortOrder;
    UIRect* rect = UIRect::Create("SimpleTouchPad", &canvasObject->transform(), {0, 0}, {0, 0});
    rect->Stretch();
    GameObject& go = rect->gameObject();
    // Added while inactive so the pad subscribes once, with its fields set.
    go.SetActive(false);
    auto* area = go.AddComponent<PointerArea>();
    auto* pad = go.AddComponent<SimpleTouchPad>();
    pad->controller = &controller;
    pad->area = area;
    go.SetActive(true);
    return pad;
}

void SimpleTouchPad::OnEnable() {
    if (!area) return;
    // A plain pointer, not a nested `this` capture: the handler outlives the
    // lambda that makes it.
    SimpleTouchPad* self = this;
    // Builds one handler per controller method. Both captures are copies, so they stay valid after
    // OnEnable returns, and the controller is looked up at each event rather than at subscription.
    // The event position is ignored.
    auto with = [self](void (PlayGameControll::*fn)()) {
        return [self, fn](Vector2) {
            if (self->controller) (self->controller->*fn)();
        };
    };
    area->onPointerDown.Subscribe(with(&PlayGameControll::PointerDown), this);
    area->onDrag.Subscribe(with(&PlayGameControll::PointerDrag), this);
    area->onPointerUp.Subscribe(with(&PlayGameControll::PointerUp), this);
    area->onPointerExit.Subscribe(with(&PlayGameControll::PointerExit), this);
}

void SimpleTouchPad::OnDisable() {
    if (!area) return;
    // The owner key must match the one given to Subscribe, or the old handlers would remain and
    // run twice after the next enable.
    area->onPointerDown.UnsubscribeAll(this);
    area->onDrag.UnsubscribeAll(this);
    area->onPointerUp.UnsubscribeAll(this);
    area->onPointerExit.UnsubscribeAll(this);
}

}  // namespace bv
