#pragma once
// Procedural stand-ins for the game's animation clips. A state is a short,
// parameterised motion applied to the object: a scale pulse, an alpha flash of
// every tinted renderer below it, or a looping bob. Known states:
//   "wallFlicker"  walls flash their alpha for 1 s;
//   "lazerCross"   a laser pickup's cross pulses once;
//   "title"        a caption gently bobs and breathes, looping.
// The state stops at its end and puts scale, position and alpha back.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class Tintable;

// Glow: a soft brightening towards white that rises fast and eases off.
enum class AnimMotion { Flash, Pulse, Bob, Glow };

struct AnimatorStateDef {
    std::string_view name;
    AnimMotion motion;
    float duration;   // seconds (one cycle when looping)
    bool loop;
    float amount;     // Flash: lowest alpha factor; Pulse: peak extra scale; Bob: height in local units;
                      // Glow: peak share of white
    float frequency;  // flashes or breaths per second
};

class Animator : public Behaviour {
public:
    // Room for the tinted parts of a usual object (a brick, a wall, a laser and
    // their children) from the start: the first play comes mid-volley.
    static constexpr size_t kTintRoom = 8;
    Animator() {
        tints_.reserve(kTintRoom);
        baseTint_.reserve(kTintRoom);
    }

    // Played each time the object becomes active; empty plays nothing.
    std::string defaultState;

    // Starts `state` from its beginning. Unknown names log and change nothing.
    void Play(std::string_view state);
    // Triggers name the state they start.
    void SetTrigger(std::string_view name) { Play(name); }
    void Stop();
    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return def_ != nullptr; }

    static const AnimatorStateDef* FindState(std::string_view name);

    std::string_view TypeName() const override { return "Animator"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Apply(float t);
    void Restore();

    const AnimatorStateDef* def_ = nullptr;
    std::string current_;
    float elapsed_ = 0;
    Vector3 baseScale_{1, 1, 1};
    Vector3 basePosition_{};
    std::vector<Tintable*> tints_;
    std::vector<Color> baseTint_;
};

}  // namespace bv
