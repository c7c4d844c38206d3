#pragma once
// The rotating deflector. Its trigger is on the spinner layer; the ball does
// the deflecting. Once a ball has touched it, it leaves when the turn ends.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class ItemXoay : public Behaviour {
public:
    bool active = false;
    Vector2 force;  // template data; the ball's own rule decides the push
    int stt = 0;

    void EndTurn();

    std::string_view TypeName() const override { return "ItemXoay"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
