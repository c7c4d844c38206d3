#pragma once
// Stand-in for a skeletal animation player: named, procedural animations of
// the whole object. "animation" is the level-start banner: it bursts in from
// nothing past full size, settles, holds and fades out (1.8 s). Completion is
// raised once per non-looping play; with hideOnComplete the object then
// deactivates itself.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace bv {

class Tintable;
class SkeletonAnimation;

class SkeletonAnimationState {
public:
    // Starts `name` on `track` (only track 0 exists). False (logged) for an
    // unknown animation or track.
    bool SetAnimation(int track, std::string_view name, bool loop);
    const std::string& current() const { return name_; }
    bool isComplete() const { return complete_; }
    // Raised with the animation's name when a non-looping play ends.
    Event<std::string_view> complete;

private:
    friend class SkeletonAnimation;
    SkeletonAnimation* owner_ = nullptr;
    std::string name_;
    bool loop_ = false;
    bool complete_ = true;
    float elapsed_ = 0;
};

class SkeletonAnimation : public Behaviour {
public:
    static constexpr float kBannerSeconds = 1.8f;

    SkeletonAnimation() { state_.owner_ = this; }
    bool hideOnComplete = false;

    SkeletonAnimationState& AnimationState() { return state_; }

    std::string_view TypeName() const override { return "SkeletonAnimation"; }

protected:
    void OnDisable() override;
    void Update() override;

private:
    friend class SkeletonAnimationState;
    void Begin();
    void Apply(float t);
    void Restore();

    SkeletonAnimationState state_;
    bool applied_ = false;
    Vector3 baseScale_{1, 1, 1};
    std::vector<Tintable*> tints_;
    std::vector<float> baseAlpha_;
};

}  // namespace bv
