#pragma once
// The flash on a hit brick: it holds for 0.1 s, then grows towards 1.7 times
// its size while fading out over `timeDuration`, and returns to its pool.
// A brick hit again while its flash still shows restarts that flash
// (Restart) instead of lending another, so flashes stay one per brick.
#include "platform/engine/Behaviour.h"

namespace bv {

class SpriteRenderer;

class EffectTouch : public Behaviour {
public:
    static constexpr float kHoldSeconds = 0.1f;
    static constexpr float kGrowTo = 1.7f;

    SpriteRenderer* spriteRenderer = nullptr;
    float colora = 1;
    float scale = 1;
    float timeDuration = 1;

    // The brick that lent this flash, while it shows (cleared when it goes back to the pool).
    const Behaviour* lender = nullptr;

    // Starts the flash again from the beginning, as a fresh activation would.
    void Restart() { OnEnable(); }

    std::string_view TypeName() const override { return "EffectTouch"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override { lender = nullptr; }
    // The fade runs on the frame clock rather than as a routine: a flash
    // shows on every hit, and a routine frame would be a heap allocation each.
    void Update() override;

private:
    void Apply();

    bool holding_ = false;
    double holdUntil_ = 0;
    float elapsed_ = 0;
};

}  // namespace bv
