/*
 * Runs a two-phase effect from Update: full size and opaque until the hold time passes, then
 * growing and fading until the object switches itself off.
 */
#include "actors/EffectTouch.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace bv {

void EffectTouch::Awake() {
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponent<SpriteRenderer>();
}

void EffectTouch::OnEnable() {
    if (spriteRenderer) spriteRenderer->color = Color::White();
    transform().SetLocalScale({1, 1, 1});
    colora = 1;
    scale = 1;
    holding_ = true;
    holdUntil_ = Time::time() + kHoldSeconds;
}

void EffectTouch::Update() {
    if (holding_) {
        if (Time::time() < holdUntil_) return;
        holding_ = false;
        elapsed_ = 0;
        colora = 0.9f;
    }
    // Tested before the division below, so a zero duration ends the effect here.
    if (elapsed_ >= timeDuration) {
        gameObject().SetActive(false);
        return;
    }
    elapsed_ += Time::deltaTime();
    const float t = std::min(1.0f, elapsed_ / timeDuration);
    // Blends from the current value, not from 1, so it runs ahead of a linear ramp: t of 0.1 then
    // 0.2 gives 1.07, then 1.196.
    scale = scale + (kGrowTo - scale) * t;
    colora = colora + (0 - colora) * t;
    Apply();
}

void EffectTouch::Apply() {
    if (spriteRenderer) spriteRenderer->color = {1, 1, 1, colora};
    transform().SetLocalScale({scale, scale, 0});
}

}  // namespace bv
