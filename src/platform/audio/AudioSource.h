#pragma once
// One sound cue on a scene object. Play() starts the clip from the top; the
// source counts as playing for the clip's length in unscaled time, with or
// without a sound device, and also while muted (muting silences, it does not
// stop), so "skip while playing" rules behave the same everywhere.
#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace bv {

struct AudioClip;

class AudioSource : public Component {
public:
    // 0..1.
    float volume = 1.0f;

    // Names a clip under assets/sounds (without ".wav"); loaded here once the
    // sound system is up, else on first Play.
    void SetClip(std::string_view name);
    const std::string& clipName() const { return clipName_; }

    void Play();
    void Stop();
    bool isPlaying() const;
    // How many times Play() has started the clip from the top.
    int starts() const { return starts_; }

    bool mute() const { return mute_; }
    void SetMute(bool on);

    std::string_view TypeName() const override { return "AudioSource"; }

protected:
    void OnDisable() override { Stop(); }

private:
    std::string clipName_;
    const AudioClip* clip_ = nullptr;
    bool clipLooked_ = false;
    bool mute_ = false;
    int channel_ = -1;
    double endsAt_ = -1;  // unscaled time
    int starts_ = 0;
};

}  // namespace bv
