#pragma once
// The pause menu's leave-level confirmation: yes goes to the home screen; no
// goes back to the pause panel.
#include "platform/engine/Behaviour.h"

namespace bv {

class BackToMenu : public Behaviour {
public:
    void ButtonYes();
    void ButtonNo();

    std::string_view TypeName() const override { return "BackToMenu"; }

protected:
    void OnEnable() override;
};

}  // namespace bv
