#pragma once
// The home screen's sign-in button: opens the daily sign-in panel.
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class GameObject;

class HomeSignIn : public Behaviour {
public:
    Button* button = nullptr;
    // The sign-in panel to open.
    GameObject* obj = nullptr;

    void Open();

    std::string_view TypeName() const override { return "HomeSignIn"; }

protected:
    void Start() override;
};

}  // namespace bv
