/*
 * Checks when a sound cue counts as playing, how missing or refused clips are logged, and when a
 * clip's file is read. The fixture writes a half-second silent WAV into a temporary assets folder,
 * boots the runtime on that folder and then starts audio, so a source can find the clip as soon as
 * it is named. Cues run out as Step advances frames of a sixtieth of a second. The last test does
 * without the fixture, because it must name a clip before audio is started.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "support/TempDataDir.h"

namespace bv::test {
namespace {

// Writes a silent 16-bit mono WAV of `seconds` at 22050 Hz.
void WriteWav(const std::filesystem::path& file, float seconds) {
    // Each frame is one 2-byte sample: 0.5 seconds gives 11025 frames and 22050 bytes.
    const uint32_t rate = 22050, frames = static_cast<uint32_t>(seconds * rate), bytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    out.write("RIFF", 4); u32(36 + bytes); out.write("WAVEfmt ", 8);
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out.write("data", 4); u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) u16(0);
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "assets" / "sounds");
        WriteWav(dir_ / "assets" / "sounds" / "button.wav", 0.5f);
        RuntimeConfig cfg;
        cfg.dataDir = dir_.Path();
        cfg.assetsDir = dir_ / "assets";
        Runtime::Get().Boot(cfg);
        Audio::Init(true);
        source = GameObject::Create("soundButton")->AddComponent<AudioSource>();
    }
    void TearDown() override {
        Runtime::Get().Reset();
        Audio::Shutdown();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) Runtime::Get().Frame(1.0f / 60.0f);
    }
    TempDataDir dir_;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlayingLastsTheClipsLengthWithoutADeviceMutedOrNot) {
    source->SetClip("button");
    source->SetMute(true);  // muting silences; the cue still counts as playing
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Time::SetTimeScale(0);  // clips run on unscaled time
    // 27 frames are 0.45 s, just short of the clip's 0.5 s; the 4 that follow bring it to about
    // 0.52 s.
    Step(27);
    EXPECT_TRUE(source->isPlaying());
    Step(4);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, MissingClipLogsOnceAndNeverPlays) {
    LogCapture log;
    source->SetClip("nope");
    source->Play();
    source->Play();
    // A second source naming the same clip adds no line either, so the single report is per clip
    // and not per source.
    auto* other = GameObject::Create("other")->AddComponent<AudioSource>();
    other->SetClip("nope");
    other->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.CountContaining("AUDIO: cannot read clip"), 1);
    source->SetClip("../button");
    source->Play();
    EXPECT_TRUE(log.Contains("AUDIO: refused clip name"));
}

TEST_F(AudioSourceTest, ClipIsReadWhenNamedNotAtTheFirstPlay) {
    // The file is read when the scene names it: a clip that goes missing
    // afterwards still plays, because nothing is read in the middle of play.
    source->SetClip("button");
    // With the file gone, a read put off until Play would fail and log.
    std::filesystem::remove(dir_ / "assets" / "sounds" / "button.wav");
    LogCapture log;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(log.CountContaining("AUDIO:"), 0);
}

TEST(AudioSourceBeforeInitTest, ClipNamedBeforeTheSoundSystemIsLookedUpAtPlay) {
    // Before Init the lookup waits: it would miss the device's sound.
    TempDataDir dir;
    std::filesystem::create_directories(dir / "assets" / "sounds");
    WriteWav(dir / "assets" / "sounds" / "late.wav", 0.5f);
    RuntimeConfig cfg;
    cfg.dataDir = dir.Path();
    cfg.assetsDir = dir / "assets";
    Runtime::Get().Boot(cfg);
    // An earlier test may have left audio running, so it is shut down first to make sure SetClip
    // runs before Init.
    Audio::Shutdown();
    auto* early = GameObject::Create("early")->AddComponent<AudioSource>();
    early->SetClip("late");
    Audio::Init(true);
    early->Play();
    EXPECT_TRUE(early->isPlaying());
    Runtime::Get().Reset();
    Audio::Shutdown();
}

}  // namespace
}  // namespace bv::test
