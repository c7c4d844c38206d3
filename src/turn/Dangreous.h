#pragma once
// The warning line: a trigger inside the lowest grid row. Whatever enters it
// shows the warning animation and plays the warning cue.
#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;

class Dangreous : public Behaviour {
public:
    GameObject* showAnim = nullptr;  // the warning animation (scene reference)

    std::string_view TypeName() const override { return "Dangreous"; }

protected:
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
