/*
 * Runs the cooldown of one skill button: a press disables it and fills the icon, and each frame
 * drains the icon until the time is up. The button then comes back only if the skill can be paid
 * for at that moment. The countdown value is also the state: negative means idle, zero up to the
 * full length means running.
 */
#include "skills/Skill.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "profile/AppInitInfo.h"
#include "skills/OptionsControl.h"

namespace bv {

bool Skill::Usable(std::string_view name) {
    const bool canBuy = AppInitInfo::bricks >= OptionsControl::kBuyFrom;
    if (name == "rocket") return AppInitInfo::rocketNum > 0 || canBuy;
    if (name == "balls") return (AppInitInfo::tempAddBallNum > 0 || canBuy) && !OptionsControl::isClickBallsButton;
    if (name == "upobject") return AppInitInfo::moveUpOne > 0 || canBuy;
    if (name == "removeone") return AppInitInfo::destoryOne > 0 || canBuy;
    if (name == "removetwo") return AppInitInfo::destoryTwo > 0 || canBuy;
    Log::Warning("SKILLS", "cooldown: unknown skill name \"" + std::string(name) + "\"; button left disabled");
    return false;
}

void Skill::Start() {
    skillButton = gameObject().GetComponent<Button>();
    if (skillButton) {
        skillButton->onClick.Subscribe([this] { UseSkill(skillName); }, this);
    } else {
        Log::Warning("SKILLS", "cooldown on \"" + gameObject().name() + "\": no button on the object");
    }
    // Idle from the start; 0 would let Update run one pass and set the button.
    currentCoolDown = -1;
}

void Skill::OnDestroy() {
    if (skillButton) skillButton->onClick.UnsubscribeAll(this);
}

void Skill::UseSkill(std::string_view name) {
    if (currentCoolDown > 0) return;
    // Formatted on the stack: a press mid-volley takes nothing from the heap.
    char line[160];
    // The precision is needed because a string_view may lack a terminating null.
    std::snprintf(line, sizeof line, "cooldown started: %.*s", static_cast<int>(name.size()), name.data());
    Log::Debug("SKILLS", line);
    currentCoolDown = coolDown;
    if (icon) icon->fillAmount = 1;
    if (skillButton) skillButton->interactable = false;
}

void Skill::Update() {
    // A countdown landing exactly on 0 gets one more pass, which takes it below zero.
    if (currentCoolDown < 0 || currentCoolDown > coolDown) return;
    currentCoolDown -= Time::deltaTime();
    // The last step usually overshoots, say from 0.01 to -0.006, hence the clamp; a zero cooldown
    // must not divide.
    if (icon) icon->fillAmount = coolDown > 0 ? std::max(0.0f, currentCoolDown / coolDown) : 0.0f;
    if (currentCoolDown <= 0 && skillButton) skillButton->interactable = Usable(skillName);
}

}  // namespace bv
