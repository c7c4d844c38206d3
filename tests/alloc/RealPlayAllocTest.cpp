// Real play takes nothing from the heap once its first volley has ended: the
// bot plays a whole level headless through the game's own start-up and frame
// loop (RunApp, as main() does), and every malloc-family call of the process
// is counted frame by frame. The bot's own thinking (a player's game does none
// of it) and Box2D's stack spill (very large steps) are counted apart, as the
// real-play bench does. A program of its own: it replaces malloc, which a
// sanitizer build must keep.
#include <gtest/gtest.h>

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

TEST(RealPlayAllocations, AWholeLevelAfterItsFirstVolleyTakesNothingFromTheHeap) {
    bench::InitSpillClassifier();
    bench::gApartWhile = &bv::AutoplayThinking;
    bv::CommandLine o;
    o.headless = true;
    o.autoplay = true;
    o.level = 200;
    o.seed = 5;
    o.seedGiven = true;
    o.dataDir = bench::TempDir("bv-real-play-alloc").string();
    bv::PlayGameControll::ResetStatics();
    bv::AppInitInfo::ResetToProcessStart();
    bv::EndPanels::Reset();
    bv::ResetAutoplayStats();
    Counter counter;
    ASSERT_EQ(bv::RunApp(o, &counter), 0);
    bench::gApartWhile = nullptr;
    ASSERT_GT(bv::GetAutoplayStats().volleysEnded, 10) << "the level was played";
    ASSERT_GT(counter.counted, 1000);
    EXPECT_EQ(counter.allocations, 0) << "over " << counter.counted << " frames, the first at frame "
                                      << counter.firstFrame << " (real_play_bench with BV_ALLOC_TRACE shows where)";
}

}  // namespace
