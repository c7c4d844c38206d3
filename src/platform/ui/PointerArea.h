#pragma once
// A region of the screen that reports the pointer: down inside it, every drag
// after that (wherever the pointer goes), up, and exit when the pointer leaves
// the region or lifts. Positions are logical screen pixels (y down).
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace bv {

class PointerArea : public Component {
public:
    // A press that starts on a button inside this area and then moves further
    // than the UI's drag threshold becomes a drag of this area (the button is
    // not clicked): a list of buttons still scrolls from any point.
    bool dragFromChildren = false;

    Event<Vector2> onPointerDown;
    Event<Vector2> onDrag;
    Event<Vector2> onPointerUp;
    Event<Vector2> onPointerExit;
    // Mouse wheel over the area (or a child that does not take the wheel):
    // notches, positive away from the user.
    Event<float> onScroll;

    std::string_view TypeName() const override { return "PointerArea"; }

protected:
    void OnDisable() override;
};

}  // namespace bv
