#pragma once
// The single cue player of the run: one audio source per cue, a global mute.
#include <array>

#include "platform/engine/Behaviour.h"

namespace bv {

class AudioSource;

class ControlSound : public Behaviour {
public:
    static inline ControlSound* instance = nullptr;

    AudioSource* soundStart = nullptr;
    AudioSource* soundTouchItem = nullptr;
    AudioSource* soundEndGameFail = nullptr;
    AudioSource* soundWarning = nullptr;
    AudioSource* soundButton = nullptr;
    AudioSource* soundWin = nullptr;
    AudioSource* soundTouchBottom = nullptr;
    AudioSource* soundBoom = nullptr;
    AudioSource* soundPlusBall = nullptr;
    AudioSource* soundLazer = nullptr;
    AudioSource* addBall = nullptr;
    AudioSource* rocket = nullptr;

    // Each plays its cue; safe to call with no instance (the static forms).
    void PlaySoundStart();
    void PlaySoundTouchItem();  // skipped while the cue still plays
    void PlaySoundEndGameFail();
    void PlaySoundWarning();
    void PlaySoundButton();
    void PlaySoundWin();
    void PlaySoundTouchBottom();
    void PlaySoundBoom();
    void PlaySoundPlusBall();
    void PlaySoundLazer();  // skipped while the cue still plays
    void PlaySoundAddBall();
    void PlaySoundRoket();
    void OffSound();
    void OnSound();

    // Plays on the live instance, if any: the way game code calls cues.
    static void Play(void (ControlSound::*cue)());
    // Builds the cue player object with its twelve sources (scene content).
    static GameObject* Create();

    std::string_view TypeName() const override { return "ControlSound"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::array<AudioSource*, 12> all() const;
};

}  // namespace bv
