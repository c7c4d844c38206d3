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
    Event<Vector2> onPointerDown;
    Event<Vector2> onDrag;
    Event<Vector2> onPointerUp;
    Event<Vector2> onPointerExit;

    std::string_view TypeName() const override { return "PointerArea"; }

protected:
    void OnDisable() override;
};

}  // namespace bv
