#pragma once
// The pause menu's restart confirmation: yes starts the level again from
// scratch and closes the pause; no goes back to the pause panel.
#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;

class BackToRetry : public Behaviour {
public:
    GameObject* panelPause = nullptr;

    void ButYes();
    void ButNo();

    std::string_view TypeName() const override { return "BackToRetry"; }

protected:
    void OnEnable() override;
};

}  // namespace bv
