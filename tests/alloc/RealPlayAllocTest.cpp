// Real play takes nothing from the heap once its first volley has ended: the
// bot plays a whole level (level 200, and a table of levels that each bring
// something of their own, and an endless run) headless through the game's own start-up and frame
// loop (RunApp, as main() does), and every malloc-family call of the process
// is counted frame by frame. The bot's own thinking (a player's game does none
// of it) and Box2D's stack spill (very large steps) are counted apart, as the
// real-play bench does. A program of its own: it replaces malloc, which a
// sanitizer build must keep.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "MallocCounter.h"
#include "TempDir.h"
#include "app/App.h"
#include "app/Autoplay.h"
#include "board/PlayGameControll.h"
#include "profile/AppInitInfo.h"
#include "turn/EndPanels.h"

namespace {

class Counter : public bv::FrameObserver {
public:
    void BeforeFrame(long long frame, float& dt) override {
        dt = 1.0f / 60.0f;
        counting_ = bv::GetAutoplayStats().volleysEnded >= 1;
        frame_ = frame;
        mallocs0_ = bench::Mallocs();
        apart0_ = bench::Apart();
        spills0_ = bench::Spills();
        bench::gClassify = counting_;
    }
    void AfterFrame(long long) override {
        bench::gClassify = false;
        if (!counting_) return;
        ++counted;
        const long long made =
            bench::Mallocs() - mallocs0_ - (bench::Apart() - apart0_) - (bench::Spills() - spills0_);
        allocations += made;
        if (made > 0 && firstFrame < 0) firstFrame = frame_;
    }

    long long counted = 0, allocations = 0, firstFrame = -1;

private:
    bool counting_ = false;
    long long frame_ = 0, mallocs0_ = 0, apart0_ = 0, spills0_ = 0;
};

// One game through the real loop; the counts of its frames after the first volley.
struct Played {
    int exitCode = -1;
    long long counted = 0, allocations = 0, firstFrame = -1;
    bv::AutoplayStats stats;
};

Played Play(int level, long long endlessFrames) {
    bench::InitSpillClassifier();
    bench::gApartWhile = &bv::AutoplayThinking;
    bv::CommandLine o;
    o.headless = true;
    o.autoplay = true;
    if (level > 0) {
        o.level = level;
    } else {
        o.endless = true;
        o.frames = endlessFrames;
    }
    o.seed = 5;
    o.seedGiven = true;
    o.dataDir = bench::TempDir("bv-real-play-alloc").string();
    bv::PlayGameControll::ResetStatics();
    bv::AppInitInfo::ResetToProcessStart();
    bv::EndPanels::Reset();
    bv::ResetAutoplayStats();
    Counter counter;
    Played out;
    out.exitCode = bv::RunApp(o, &counter);
    bench::gApartWhile = nullptr;
    out.counted = counter.counted;
    out.allocations = counter.allocations;
    out.firstFrame = counter.firstFrame;
    out.stats = bv::GetAutoplayStats();
    return out;
}

TEST(RealPlayAllocations, AWholeLevelAfterItsFirstVolleyTakesNothingFromTheHeap) {
    const Played p = Play(200, 0);
    ASSERT_EQ(p.exitCode, 0);
    ASSERT_GT(p.stats.volleysEnded, 10) << "the level was played";
    ASSERT_GT(p.counted, 1000);
    EXPECT_EQ(p.allocations, 0) << "over " << p.counted << " frames, the first at frame " << p.firstFrame
                                << " (real_play_bench with BV_ALLOC_TRACE shows where)";
}

// Levels that each bring something a board can hold or a volley can show,
// all made at the level's start: whatever a level needs beyond what the
// start made would show here as heap calls mid-play.
struct LevelCase {
    const char* name;
    int level;  // 0: an endless run of `endlessFrames`
    long long endlessFrames;
    int minVolleys;
    int minSkills;  // the bot used a skill (the balls skill, the rocket)
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class RealPlayLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(RealPlayLevels, TakeNothingFromTheHeapAfterTheFirstVolley) {
    const LevelCase& c = GetParam();
    const Played p = Play(c.level, c.endlessFrames);
    ASSERT_EQ(p.exitCode, 0);
    ASSERT_GE(p.stats.volleysEnded, c.minVolleys) << "the game was played";
    ASSERT_GE(p.stats.skillsUsed, c.minSkills) << "the case's skill was used";
    ASSERT_GT(p.counted, 300);
    EXPECT_EQ(p.allocations, 0) << c.name << ": over " << p.counted << " frames, the first at frame "
                                << p.firstFrame << " (real_play_bench sweep with BV_ALLOC_TRACE shows where)";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RealPlayLevels,
    ::testing::Values(
        // The ad network's loads and shows, reported at a frame's end.
        LevelCase{"ads", 1, 0, 2, 0},
        // Row and column beams by the dozen, their overlaps, their bodies.
        LevelCase{"beams", 22, 0, 4, 0},
        // A brick's flash at each hit, a burst as it breaks.
        LevelCase{"flashes", 96, 0, 4, 0},
        // The balls skill's three-fold volley and the ball count's star bursts.
        LevelCase{"ballsSkill", 116, 0, 10, 1},
        // The rocket: its sweeps, its burst.
        LevelCase{"rocket", 177, 0, 10, 1},
        // A board whose bodies outgrow the mirror worlds' first blocks.
        LevelCase{"mirrors", 175, 0, 4, 0},
        // An endless run: rows, balls and lasers that keep coming, its captions.
        LevelCase{"endless", 0, 4000, 3, 0}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

}  // namespace
