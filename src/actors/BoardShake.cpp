#include "actors/BoardShake.h"

#include <cmath>

#include "profile/PlayerOptions.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace bv {

void BoardShake::OnEnable() { instance_ = this; }

void BoardShake::OnDisable() {
    if (left_ > 0) transform().SetLocalPosition(rest_);
    left_ = 0;
    if (instance_ == this) instance_ = nullptr;
}

void BoardShake::Kick() {
    BoardShake* s = instance_;
    if (!s || PlayerOptions::reducedMotion()) return;  // reduced motion: the board keeps still
    if (s->left_ <= 0) s->rest_ = s->transform().localPosition();
    s->left_ = kSeconds;
}

void BoardShake::LateUpdate() {
    if (left_ <= 0) return;
    left_ -= Time::deltaTime();
    if (left_ <= 0) {
        left_ = 0;
        transform().SetLocalPosition(rest_);
        return;
    }
    // Two detuned waves fading out: a wobble, not a drift, and no draw from
    // the game's random numbers (seeded runs replay the same).
    const float t = kSeconds - left_;
    const float fade = left_ / kSeconds;
    const float a = kAmplitude * fade * fade;
    transform().SetLocalPosition(rest_ + Vector3{a * math::Sin(t * 71.0f), a * math::Cos(t * 53.0f), 0});
}

}  // namespace bv
