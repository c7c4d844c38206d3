/*
 * Plays the banner by scaling the whole object and fading every Tintable beneath it. SetAnimation
 * resets the clock and calls Begin, which notes the current scale and alphas; Update then advances
 * the clock and Apply works out each pose from those noted values, never from the previous pose.
 * Restore puts them back, on a restart or on disabling.
 */
#include "platform/render/SkeletonAnimation.h"

#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer2D.h"

namespace bv {
namespace {

constexpr std::string_view kBanner = "animation";
// Banner keyframes (seconds): overshoot, settle, start of fade.
constexpr float kBurstEnd = 0.25f, kSettleEnd = 0.4f, kFadeStart = 1.4f;
constexpr float kOvershoot = 1.15f;

// Depth first through the object and all its descendants.
void CollectTints(GameObject& go, std::vector<Tintable*>& out) {
    for (const auto& c : go.components())
        if (auto* t = dynamic_cast<Tintable*>(c.get())) out.push_back(t);
    for (Transform* child : go.transform().children()) CollectTints(child->gameObject(), out);
}

}  // namespace

// A refused request returns before anything is changed, so a running play carries on.
bool SkeletonAnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    if (track != 0 || name != kBanner) {
        Log::Warning("RENDER", "no skeleton animation \"" + std::string(name) + "\" on track " + std::to_string(track));
        return false;
    }
    name_ = name;
    loop_ = loop;
    complete_ = false;
    elapsed_ = 0;
    owner_->Begin();
    return true;
}

void SkeletonAnimation::Begin() {
    // Must come before the scale is read: a restart in mid-play would otherwise take the shrunken
    // or faded pose as the new base.
    Restore();
    baseScale_ = transform().localScale();
    tints_.clear();
    baseAlpha_.clear();
    CollectTints(gameObject(), tints_);
    // Kept index for index with tints_. Those are plain pointers used until Restore, so the tinted
    // components must live that long.
    for (Tintable* t : tints_) baseAlpha_.push_back(t->tint().a);
    applied_ = true;
    Apply(0);
}

void SkeletonAnimation::Restore() {
    if (!applied_) return;
    applied_ = false;
    transform().SetLocalScale(baseScale_);
    for (size_t i = 0; i < tints_.size(); ++i) tints_[i]->tint().a = baseAlpha_[i];
}

void SkeletonAnimation::Apply(float t) {
    float k, alpha = 1.0f;
    if (t < kBurstEnd)
        k = kOvershoot * math::Sin(0.5f * kPi * t / kBurstEnd);  // eases out towards the overshoot
    else if (t < kSettleEnd)
        k = math::Lerp(kOvershoot, 1.0f, (t - kBurstEnd) / (kSettleEnd - kBurstEnd));
    else
        k = 1.0f;
    // At 1.6 s this gives 1 - 0.2 / 0.4 = 0.5, half of each base alpha.
    if (t > kFadeStart) alpha = 1.0f - math::Clamp01((t - kFadeStart) / (kBannerSeconds - kFadeStart));
    transform().SetLocalScale(baseScale_ * k);
    for (size_t i = 0; i < tints_.size(); ++i) tints_[i]->tint().a = baseAlpha_[i] * alpha;
}

void SkeletonAnimation::Update() {
    SkeletonAnimationState& s = state_;
    if (s.complete_ || !applied_) return;
    s.elapsed_ += Time::deltaTime();
    if (s.elapsed_ < kBannerSeconds) {
        Apply(s.elapsed_);
        return;
    }
    if (s.loop_) {
        // Carries the overshoot into the next round: 1.9 s becomes 0.1 s.
        s.elapsed_ = std::fmod(s.elapsed_, kBannerSeconds);
        Apply(s.elapsed_);
        return;
    }
    // Hold the last pose (faded out) until the next play or deactivation.
    s.complete_ = true;
    Apply(kBannerSeconds);
    s.complete.Raise(s.name_);
    if (hideOnComplete && gameObject().activeSelf()) gameObject().SetActive(false);
}

void SkeletonAnimation::OnDisable() {
    Restore();
    // Stops Update until the next SetAnimation; a play cut short this way raises no completion.
    state_.complete_ = true;
}

}  // namespace bv
