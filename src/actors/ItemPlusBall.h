#pragma once
// The extra-ball pickup: the first ball that touches it adds one ball to the
// player's stock, and it leaves the board at once.
#include "platform/engine/Behaviour.h"

namespace bv {

class Rigidbody2D;

class ItemPlusBall : public Behaviour {
public:
    Rigidbody2D* rgb = nullptr;  // template data, not used here
    bool active = false;         // already collected
    int stt = 0;

    std::string_view TypeName() const override { return "ItemPlusBall"; }

protected:
    void OnEnable() override;
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
