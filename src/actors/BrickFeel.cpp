#include "actors/BrickFeel.h"

#include <cmath>

#include "profile/PlayerOptions.h"
#include "actors/Item.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace bv {

void BrickFeel::OnEnable() {
    // A pooled brick comes back still, whatever it was doing when it left.
    popLeft_ = 0;
    pop_ = 0;
    if (body) body->size = bodySize;
}

void BrickFeel::Hit() {
    // Reduced motion: a hit shows in the number alone, the body keeps its size.
    if (PlayerOptions::reducedMotion()) return;
    popLeft_ = kPopSeconds;
}

void BrickFeel::Update() {
    if (popLeft_ <= 0) return;
    popLeft_ -= Time::deltaTime();
    if (popLeft_ <= 0) {
        popLeft_ = 0;
        pop_ = 0;
    } else {
        // Out and back in one smooth hump.
        pop_ = kPopScale * math::Sin(kPi * (1.0f - popLeft_ / kPopSeconds));
    }
    if (body) body->size = bodySize * (1.0f + pop_);
}

Color BrickFeel::BodyColour(const Item& item) const {
    if (!item.none || !item.sprite) return fixedColour;
    for (int i = 0; i < 8; ++i)
        if (item.SpriteForIndex(i) == item.sprite->sprite) return colours[static_cast<size_t>(i)];
    return fixedColour;
}

}  // namespace bv
