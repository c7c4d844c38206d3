#pragma once
// The break burst of a brick: its 8 frames play at 16 a second, then it stays
// hidden until it returns to its pool 1 s after it was shown.
#include "platform/engine/Behaviour.h"

namespace bv {

class SpriteRenderer;

class BrokenControl : public Behaviour {
public:
    static constexpr float kOffSeconds = 1.0f;
    static constexpr float kFramesPerSecond = 16.0f;

    std::string_view TypeName() const override { return "BrokenControl"; }

protected:
    void Awake() override;
    void OnEnable() override;
    // Timed on the frame clock: a burst shows on every break, and a routine
    // frame would be a heap allocation each.
    void Update() override;

private:
    void OffObject();

    SpriteRenderer* strip_ = nullptr;
    double shownAt_ = 0;
};

}  // namespace bv
