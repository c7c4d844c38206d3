#pragma once
// The sound device and the clip cache. Clips are assets/sounds/<name>.wav,
// loaded on first use and kept for the run. Without a device (headless runs,
// machines with no sound card) clips are still read for their length, so
// "is this cue still playing" answers the same and the game carries on.
#include <memory>
#include <string_view>

namespace bv {

struct AudioClip;

class Audio {
public:
    // Opens the device unless `headless`; logs once and carries on silently
    // when there is none. Safe to call again.
    static void Init(bool headless);
    static void Shutdown();
    static bool deviceOpen();
    // True between Init and Shutdown: clips looked up now get the device's sound too.
    static bool initialised();

    // The clip named `name`, or null (logged once) when its file is missing or
    // unreadable. The clip lives until Shutdown().
    static const AudioClip* Clip(std::string_view name);
    // Starts the clip at `volume` 0..1 (0 when muted); returns the mixer channel
    // or -1 when nothing sounds.
    static int PlayClip(const AudioClip& clip, float volume);
    static void SetChannelVolume(int channel, float volume);
    static void StopChannel(int channel);
};

struct AudioClip {
    float lengthSeconds = 0;
    struct Chunk;
    std::unique_ptr<Chunk> chunk;  // null without a device
    ~AudioClip();
};

}  // namespace bv
