#pragma once
// The home screen's quit confirmation.
#include "platform/engine/Behaviour.h"

namespace bv {

class OutGame : public Behaviour {
public:
    // Quits the application.
    void ButtonYes();
    void ButtonNo();

    std::string_view TypeName() const override { return "OutGame"; }

protected:
    void OnEnable() override;
};

}  // namespace bv
