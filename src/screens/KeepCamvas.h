#pragma once
// Marks its object to outlive every later scene change (a canvas shared by
// the screens). `canvas` is kept for the scene's wiring only.
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Canvas;

class KeepCamvas : public Behaviour {
public:
    Canvas* canvas = nullptr;

    std::string_view TypeName() const override { return "KeepCamvas"; }

protected:
    void Awake() override;
};

}  // namespace bv
