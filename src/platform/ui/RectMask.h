#pragma once
// Clips the UI below its object to the object's UIRect: children outside the
// rectangle are neither drawn nor hit by the pointer (a scroll list's viewport).
// Masks nest: a child of two masks shows only inside both.
#include "platform/engine/Component.h"

namespace bv {

class RectMask : public Component {
public:
    std::string_view TypeName() const override { return "RectMask"; }
};

}  // namespace bv
