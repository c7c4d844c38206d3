#pragma once
// The slide of the home settings panel: when shown it moves 500 reference
// pixels to the left at 800 per second; Move() (its close button) slides it
// back and hides the settings panel only once it is back where it started.
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class GameObject;

class PanelSettingMove : public Behaviour {
public:
    static constexpr float kDistance = 500.0f;
    static constexpr float kSpeed = 800.0f;

    Vector3 posStart;
    Vector3 target;
    // Hidden after sliding out.
    GameObject* panelSetting = nullptr;

    void Move();
    bool closing() const { return closing_; }

    std::string_view TypeName() const override { return "PanelSettingMove"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool closing_ = false;
    bool opening_ = false;
};

}  // namespace bv
