#pragma once
// Lays out the active children of its object in a column (top to bottom) or
// a row (left to right), centred, with fixed padding and spacing, and sizes
// its own rectangle around them: a panel built on it fits its content, and a
// child that hides closes the gap it leaves. Children keep their position
// across the stack (x in a column, y in a row) and their own size. Runs after
// every Update (configure it right after adding it), so what the behaviours
// of a panel show or hide in a frame is laid out before that frame is drawn.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class StackLayout : public Behaviour {
public:
    enum class Axis { Column, Row };

    Axis axis = Axis::Column;
    float padding = 0;  // before the first and after the last child, canvas units
    float spacing = 0;  // between children
    bool fitSize = true;  // grow or shrink the own rectangle along the axis
    float minSize = 0;    // along the axis, when fitting

    // Lays the children out now.
    void Apply();

    std::string_view TypeName() const override { return "StackLayout"; }

protected:
    void LateUpdate() override { Apply(); }
};

}  // namespace bv
