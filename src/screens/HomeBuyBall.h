#pragma once
// The home screen's shop button: opens the skin shop panel.
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class GameObject;

class HomeBuyBall : public Behaviour {
public:
    Button* button = nullptr;
    // The shop panel to open.
    GameObject* obj = nullptr;

    void Open();

    std::string_view TypeName() const override { return "HomeBuyBall"; }

protected:
    void Start() override;
};

}  // namespace bv
