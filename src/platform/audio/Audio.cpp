/*
 * Loads sound clips by name on first request and plays them through a mixer device when one could
 * be opened. Clips and device flags share one process-wide state. Init comes before the first
 * Clip, because a clip looked up without a device is cached with its length but no samples. Clip
 * feeds PlayClip, whose channel number then goes to the volume and stop calls. Without a device,
 * lengths still work and playing returns -1.
 */
#include "platform/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"

namespace bv {

struct AudioClip::Chunk {
    Mix_Chunk* chunk = nullptr;
    // Must run while the mixer is still open, which is why Shutdown empties the cache first.
    ~Chunk() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

// Defined here because Chunk has to be a complete type where its owner is destroyed.
AudioClip::~AudioClip() = default;

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 32;

struct AudioState {
    bool initialised = false;
    bool device = false;
    bool warnedNoDevice = false;
    // std::less<> lets Clip search with a string_view without building a string.
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;  // null: missing
};

AudioState& State() {
    static AudioState state;
    return state;
}

// Length from the file's own format, so it needs no device.
float WavLength(const std::string& file) {
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &wav, &buffer, &length)) return -1;
    // Only the byte count matters, so the samples are freed before the checks that may return
    // early.
    SDL_FreeWAV(buffer);
    // 16-bit stereo takes 16 / 8 * 2 = 4 bytes a frame, so 176400 bytes at 44100 Hz last 1 second.
    const int bytesPerFrame = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
    if (bytesPerFrame <= 0 || wav.freq <= 0) return -1;
    return static_cast<float>(length) / static_cast<float>(bytesPerFrame) / static_cast<float>(wav.freq);
}

// Clamping matters because the mixer takes a negative volume as a query and changes nothing. With
// a maximum of 128, 0.5 gives 64.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

void Audio::Init(bool headless) {
    AudioState& s = State();
    if (s.initialised) return;
    // Set before the attempt, so a failed device is not tried again until Shutdown.
    s.initialised = true;
    if (headless) {
        Log::Info("AUDIO", "headless: no sound device, cues are timed only");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning("AUDIO", std::string("no sound device (") + Mix_GetError() + "); cues are timed only");
        s.warnedNoDevice = true;
        return;
    }
    Mix_AllocateChannels(kChannels);
    s.device = true;
}

void Audio::Shutdown() {
    AudioState& s = State();
    s.clips.clear();  // chunks go before the device
    if (s.device) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s = AudioState{};
}

bool Audio::deviceOpen() { return State().device; }

bool Audio::initialised() { return State().initialised; }

// The cache owns the result: the pointer is good until Shutdown, and null means refused or
// unreadable.
const AudioClip* Audio::Clip(std::string_view name) {
    AudioState& s = State();
    if (auto it = s.clips.find(name); it != s.clips.end()) return it->second.get();
    std::unique_ptr<AudioClip> clip;
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        Log::Warning("AUDIO", "refused clip name \"" + std::string(name) + "\"");
    } else {
        const std::string file = (Resources::assetsDir() / "sounds" / (std::string(name) + ".wav")).string();
        const float length = WavLength(file);
        if (length < 0) {
            Log::Warning("AUDIO", "cannot read clip " + file + ": " + SDL_GetError());
        } else {
            clip = std::make_unique<AudioClip>();
            clip->lengthSeconds = length;
            if (s.device) {
                clip->chunk = std::make_unique<AudioClip::Chunk>();
                clip->chunk->chunk = Mix_LoadWAV(file.c_str());
                if (!clip->chunk->chunk) Log::Warning("AUDIO", "cannot decode clip " + file + ": " + Mix_GetError());
            }
        }
    }
    // Missing clips are cached as null so the warning comes once.
    return s.clips.emplace(std::string(name), std::move(clip)).first->second.get();
}

int Audio::PlayClip(const AudioClip& clip, float volume) {
    if (!State().device || !clip.chunk || !clip.chunk->chunk) return -1;
    const int channel = Mix_PlayChannel(-1, clip.chunk->chunk, 0);
    // A channel keeps the volume of its previous sound, so it is set after each start, once the
    // mixer has picked the channel.
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
    return channel;
}

void Audio::SetChannelVolume(int channel, float volume) {
    // To the mixer, channel -1 means every channel. Without this test a failed PlayClip's result
    // would change them all.
    if (State().device && channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

void Audio::StopChannel(int channel) {
    // Same reason: halting -1 would silence every channel.
    if (State().device && channel >= 0) Mix_HaltChannel(channel);
}

}  // namespace bv
