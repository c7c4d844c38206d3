/*
 * Plays short built-in motions by changing an object's scale, position and tints. Play looks up
 * the state, saves the object's resting values and applies the first pose; Update then advances
 * the clock and lets Apply compute the pose from those saved values, so errors don't build up over
 * frames. Restore puts the values back at a one-shot's end, on Stop, on disable and before another
 * state starts.
 */
#include "platform/render/Animator.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer2D.h"

namespace bv {
namespace {

// A looping state needs duration times frequency to be a whole number, or it jumps at the wrap:
// "title" has 1.6 * 0.625 = 1 cycle.
constexpr std::array<AnimatorStateDef, 3> kStates{{
    // A wall struck by a ball glows softly instead of strobing.
    {"wallFlicker", AnimMotion::Glow, 0.45f, false, 0.45f, 0.0f},
    {"lazerCross", AnimMotion::Pulse, 0.4f, false, 0.3f, 2.5f},
    {"title", AnimMotion::Bob, 1.6f, true, 6.0f, 0.625f},
}};

void CollectTints(GameObject& go, std::vector<Tintable*>& out) {
    for (const auto& c : go.components())
        if (auto* t = dynamic_cast<Tintable*>(c.get())) out.push_back(t);
    for (Transform* child : go.transform().children()) CollectTints(child->gameObject(), out);
}

}  // namespace

const AnimatorStateDef* Animator::FindState(std::string_view name) {
    for (const auto& s : kStates)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Play(std::string_view state) {
    const AnimatorStateDef* def = FindState(state);
    if (!def) {
        Log::Warning("RENDER", "animator on \"" + gameObject().name() + "\" has no state \"" + std::string(state) + "\"");
        return;
    }
    // Must come before the base values are read: replaying during a pulse would otherwise save the
    // swollen scale as the resting one.
    Restore();
    def_ = def;
    current_ = state;
    elapsed_ = 0;
    baseScale_ = transform().localScale();
    basePosition_ = transform().localPosition();
    // Clearing keeps the reserved capacity, so a usual object's tints need no heap allocation
    // here.
    tints_.clear();
    baseTint_.clear();
    CollectTints(gameObject(), tints_);
    for (Tintable* t : tints_) baseTint_.push_back(t->tint());
    Apply(0);
}

void Animator::Stop() {
    Restore();
    current_.clear();
}

// Clearing def_ makes a second call do nothing. current_ is kept, so after a one-shot ends
// currentState() still names it while isPlaying() is false.
void Animator::Restore() {
    if (!def_) return;
    transform().SetLocalScale(baseScale_);
    transform().SetLocalPosition(basePosition_);
    for (size_t i = 0; i < tints_.size(); ++i) tints_[i]->tint() = baseTint_[i];
    def_ = nullptr;
}

void Animator::Apply(float t) {
    const float phase = 2.0f * kPi * def_->frequency * t;
    switch (def_->motion) {
        case AnimMotion::Flash: {
            // Square-ish blink between full and `amount` alpha.
            const float f = math::Sin(phase) >= 0 ? 1.0f : def_->amount;
            for (size_t i = 0; i < tints_.size(); ++i) tints_[i]->tint().a = baseTint_[i].a * f;
            break;
        }
        case AnimMotion::Glow: {
            // Up in the first tenth, then an ease-out back to the base colour.
            const float u = math::Clamp01(t / def_->duration);
            const float rise = 0.1f;
            // With "wallFlicker", u = 0.05 gives e = 0.5, and u = 0.55 gives e = 0.5 * 0.5 = 0.25,
            // so k = 0.45 * 0.25 = 0.1125.
            const float e = u < rise ? u / rise : (1.0f - (u - rise) / (1.0f - rise)) * (1.0f - (u - rise) / (1.0f - rise));
            const float k = def_->amount * e;
            for (size_t i = 0; i < tints_.size(); ++i) {
                const Color b = baseTint_[i];
                tints_[i]->tint() = {b.r + (1 - b.r) * k, b.g + (1 - b.g) * k, b.b + (1 - b.b) * k, b.a};
            }
            break;
        }
        case AnimMotion::Pulse: {
            // Half a sine wave, so the scale starts and ends at its base: "lazerCross" peaks at
            // 1.3 times after 0.2 s. Frequency plays no part.
            const float k = 1.0f + def_->amount * math::Sin(kPi * math::Clamp01(t / def_->duration));
            transform().SetLocalScale(baseScale_ * k);
            break;
        }
        case AnimMotion::Bob: {
            const float s = math::Sin(phase);
            transform().SetLocalPosition(basePosition_ + Vector3{0, def_->amount * s, 0});
            transform().SetLocalScale(baseScale_ * (1.0f + 0.03f * s));
            break;
        }
    }
}

void Animator::Update() {
    if (!def_) return;
    elapsed_ += Time::deltaTime();
    if (elapsed_ >= def_->duration) {
        if (!def_->loop) {
            Restore();
            return;
        }
        // Keeps the overshoot so the loop holds its pace: 1.7 s into a 1.6 s cycle resumes at 0.1
        // s.
        elapsed_ = std::fmod(elapsed_, def_->duration);
    }
    Apply(elapsed_);
}

void Animator::OnEnable() {
    if (!defaultState.empty()) Play(defaultState);
}

void Animator::OnDisable() { Restore(); }

}  // namespace bv
