#pragma once
// A laser pickup: every ball that passes through it fires beams along its row,
// its column or both. Once a ball has touched it, it leaves the board when the
// turn ends.
#include "platform/engine/Behaviour.h"

namespace bv {

class Animator;

class ItemLaser : public Behaviour {
public:
    Animator* anim = nullptr;
    bool horizontal = false;
    bool vertical = false;
    bool cross = false;
    bool active = false;
    int stt = 0;

    void LaserHorizontal();
    void LaserVertical();
    void EndTurn();

    std::string_view TypeName() const override { return "ItemLaser"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
