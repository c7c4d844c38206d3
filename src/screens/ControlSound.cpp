/*
 * Builds one object that carries an audio source for each cue and lets other code trigger cues
 * through a static entry point. Create fills the cue fields from a table, Awake and OnDestroy keep
 * the shared instance pointer up to date, and Play forwards a member function to that instance.
 * Muting walks the same twelve sources through all().
 */
#include "screens/ControlSound.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SingleInstance.h"

namespace bv {
namespace {

void PlayIf(AudioSource* s) {
    if (s) s->Play();
}

}  // namespace

GameObject* ControlSound::Create() {
    // Created with false and switched on only at the end, once every cue field has its source.
    GameObject* go = GameObject::Create("ControlSound", false);
    auto* cs = go->AddComponent<ControlSound>();
    struct Cue {
        AudioSource* ControlSound::*field;
        const char* clip;
    };
    // Clip names are the cue names; addBall and rocket keep theirs.
    static constexpr Cue kCues[] = {
        {&ControlSound::soundStart, "soundStart"},         {&ControlSound::soundTouchItem, "soundTouchItem"},
        {&ControlSound::soundEndGameFail, "soundEndGameFail"}, {&ControlSound::soundWarning, "soundWarning"},
        {&ControlSound::soundButton, "soundButton"},       {&ControlSound::soundWin, "soundWin"},
        {&ControlSound::soundTouchBottom, "soundTouchBottom"}, {&ControlSound::soundBoom, "soundBoom"},
        {&ControlSound::soundPlusBall, "soundPlusBall"},   {&ControlSound::soundLazer, "soundLazer"},
        {&ControlSound::addBall, "addBall"},               {&ControlSound::rocket, "rocket"}};
    for (const Cue& c : kCues) {
        auto* src = go->AddComponent<AudioSource>();
        src->SetClip(c.clip);
        // Writes through the member pointer, so each row of the table fills the field it names.
        cs->*c.field = src;
    }
    go->SetActive(true);
    return go;
}

void ControlSound::Awake() { KeepFirstInstance(instance, this); }

void ControlSound::OnDestroy() { ReleaseInstance(instance, this); }

// OffSound and OnSound reach only the sources listed here, so a new cue needs an entry both here
// and in kCues, and a larger array.
std::array<AudioSource*, 12> ControlSound::all() const {
    return {soundStart, soundTouchItem, soundEndGameFail, soundWarning, soundButton, soundWin,
            soundTouchBottom, soundBoom, soundPlusBall, soundLazer, addBall, rocket};
}

// Drops the cue when there is no instance, so callers need no check of their own.
void ControlSound::Play(void (ControlSound::*cue)()) {
    if (instance) (instance->*cue)();
}

void ControlSound::PlaySoundStart() { PlayIf(soundStart); }
void ControlSound::PlaySoundTouchItem() {
    // Repeated touches do not restart the cue; it runs to its end first.
    if (soundTouchItem && !soundTouchItem->isPlaying()) soundTouchItem->Play();
}
void ControlSound::PlaySoundEndGameFail() { PlayIf(soundEndGameFail); }
void ControlSound::PlaySoundWarning() { PlayIf(soundWarning); }
void ControlSound::PlaySoundButton() { PlayIf(soundButton); }
void ControlSound::PlaySoundWin() { PlayIf(soundWin); }
void ControlSound::PlaySoundTouchBottom() { PlayIf(soundTouchBottom); }
void ControlSound::PlaySoundBoom() { PlayIf(soundBoom); }
void ControlSound::PlaySoundPlusBall() { PlayIf(soundPlusBall); }
void ControlSound::PlaySoundLazer() {
    if (soundLazer && !soundLazer->isPlaying()) soundLazer->Play();
}
void ControlSound::PlaySoundAddBall() { PlayIf(addBall); }
void ControlSound::PlaySoundRoket() { PlayIf(rocket); }

void ControlSound::OffSound() {
    // Changes the mute flag only: nothing is stopped, and the cue methods do not look at the flag.
    for (AudioSource* s : all())
        if (s) s->SetMute(true);
}

void ControlSound::OnSound() {
    for (AudioSource* s : all())
        if (s) s->SetMute(false);
}

}  // namespace bv
