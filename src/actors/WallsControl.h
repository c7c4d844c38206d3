#pragma once
// A wall that flickers when a ball bounces off it.
#include "platform/engine/Behaviour.h"

namespace bv {

class Animator;

class WallsControl : public Behaviour {
public:
    // The wall's animator; a wall built without one gets its own on waking.
    Animator* anim = nullptr;

    std::string_view TypeName() const override { return "WallsControl"; }

protected:
    void Awake() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace bv
