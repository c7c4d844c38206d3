#pragma once
// The look of the danger state while the warning animation shows: the band
// on the losing line breathes, and the bricks of the lowest row (the ones the
// next advance would push over the line) pulse towards red. Only tints
// change; a brick that leaves the row, the board or the danger state gets its
// own colour back.
#include <array>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/physics/Collision2D.h"

namespace bv {

class Item;
class SpriteRenderer;

class DangerPulse : public Behaviour {
public:
    static constexpr float kPulsesPerSecond = 1.6f;
    static constexpr size_t kMaxTinted = 16;  // a row holds 9

    DangerPulse();

    SpriteRenderer* band = nullptr;
    float bandBaseAlpha = 1.0f;

    // Bricks tinted on the last frame (for tests).
    size_t tintedCount() const { return tintedCount_; }

    std::string_view TypeName() const override { return "DangerPulse"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void RestoreTints();

    float elapsed_ = 0;
    std::array<SpriteRenderer*, kMaxTinted> tinted_{};
    size_t tintedCount_ = 0;
    std::vector<RaycastHit2D> hits_;  // kept between frames: no allocation once warm
};

}  // namespace bv
