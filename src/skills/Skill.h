#pragma once
// The cooldown on one skill button: a press blocks the button for `coolDown`
// seconds (game time) while `icon`, a radial fill over the button, shrinks
// from full to empty; then the button comes back only if the skill can still
// be used. Lives on the button's own object; the bar's press handler and
// UseSkill both run on the same press.
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class Image;

class Skill : public Behaviour {
public:
    Image* icon = nullptr;   // the radial cooldown fill (not owned)
    float coolDown = 1.2f;   // seconds
    std::string skillName;   // "rocket", "balls", "upobject", "removeone", "removetwo"
    float currentCoolDown = -1;  // seconds left; -1 when idle
    Button* skillButton = nullptr;  // found on the same object at start

    // Starts the cooldown unless one is running.
    void UseSkill(std::string_view name);
    bool coolingDown() const { return currentCoolDown > 0; }

    // Whether the skill called `name` can be used now (stock, balance, and
    // for the extra balls no tripled volley pending). Unknown names: false.
    static bool Usable(std::string_view name);

    std::string_view TypeName() const override { return "Skill"; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace bv
