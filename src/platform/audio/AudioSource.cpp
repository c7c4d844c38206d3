#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace bv {

void AudioSource::SetClip(std::string_view name) {
    Stop();
    clipName_ = name;
    clip_ = nullptr;
    clipLooked_ = false;
    // Looked up (and read from disk) now, while the scene is built, not at the
    // first Play in the middle of a volley. Before the sound device is up the
    // lookup waits for Play, so the clip still gets its sound.
    if (!clipName_.empty() && Audio::initialised()) {
        clip_ = Audio::Clip(clipName_);
        clipLooked_ = true;
    }
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AUDIO", "\"" + gameObject().name() + "\" cannot play while inactive");
        return;
    }
    if (!clipLooked_) {
        clipLooked_ = true;
        clip_ = clipName_.empty() ? nullptr : Audio::Clip(clipName_);
        if (clipName_.empty()) Log::Warning("AUDIO", "\"" + gameObject().name() + "\" has no clip");
    }
    if (!clip_) return;
    if (isPlaying()) Audio::StopChannel(channel_);
    channel_ = Audio::PlayClip(*clip_, mute_ ? 0.0f : volume);
    endsAt_ = Time::unscaledTime() + clip_->lengthSeconds;
    ++starts_;
}

void AudioSource::Stop() {
    // A finished clip's channel may already carry another source's sound.
    if (isPlaying()) Audio::StopChannel(channel_);
    channel_ = -1;
    endsAt_ = -1;
}

bool AudioSource::isPlaying() const { return endsAt_ >= 0 && Time::unscaledTime() < endsAt_; }

void AudioSource::SetMute(bool on) {
    mute_ = on;
    if (isPlaying()) Audio::SetChannelVolume(channel_, mute_ ? 0.0f : volume);
}

}  // namespace bv
