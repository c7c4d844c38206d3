/*
 * Each enabling sets a new deadline on the frame clock, and the per-frame update deactivates the
 * object once that deadline is reached.
 */
#include "actors/AutoHide.h"

#include "profile/PlayerOptions.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "screens/SettingPause.h"

namespace bv {

void AutoHide::OnEnable() {
    // With offTime false no deadline is watched, and the object stays until something else hides
    // it.
    counting_ = offTime;
    // Reduced motion: blasts, beams and bursts are over sooner.
    offAt_ = Time::time() + timeOff * (PlayerOptions::reducedMotion() ? PlayerOptions::kShortEffectShare : 1.0f);
    if (lazer && SettingPause::sound && audioLazer) audioLazer->Play();
}

void AutoHide::Update() {
    if (counting_ && Time::time() >= offAt_) Off();
}

void AutoHide::Off() {
    counting_ = false;
    gameObject().SetActive(false);
}

}  // namespace bv
