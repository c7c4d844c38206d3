/*
 * Plays a skeleton animation once on each activation and switches the object off after a fixed
 * delay, however long the animation itself is.
 */
#include "actors/EffectStart.h"

#include "platform/engine/GameObject.h"
#include "platform/render/SkeletonAnimation.h"

namespace bv {

void EffectStart::Awake() {
    if (!skeletonAnimation) skeletonAnimation = gameObject().GetComponent<SkeletonAnimation>();
}

void EffectStart::OnEnable() {
    StartRoutine(Hide());
    if (skeletonAnimation) skeletonAnimation->AnimationState().SetAnimation(0, anim, false);
}

Routine EffectStart::Hide() {
    co_await WaitSeconds(kShowSeconds);
    gameObject().SetActive(false);
}

}  // namespace bv
