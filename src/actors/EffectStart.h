#pragma once
// The level-start animation: plays `anim` once and returns to its pool after 2 s.
#include <string>

#include "platform/engine/Behaviour.h"

namespace bv {

class SkeletonAnimation;

class EffectStart : public Behaviour {
public:
    static constexpr float kShowSeconds = 2.0f;

    SkeletonAnimation* skeletonAnimation = nullptr;
    std::string anim;

    std::string_view TypeName() const override { return "EffectStart"; }

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Routine Hide();
};

}  // namespace bv
