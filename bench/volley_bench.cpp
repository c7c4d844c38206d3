// A volley through the real play screen with 1,000 balls in the air (both
// speed-ups on): one frame of game plus physics against raw Box2D stepping a
// copy of the same bodies, timed in turns in this process; heap allocations
// per frame counted at the malloc level; and how many times faster than real
// time a whole autoplayed level runs headless.
//
// The copy is rebuilt for every repetition from the worlds as they stand, then
// stepped three times before timing, so its contacts exist and its bodies are as
// awake as ours (a fresh copy's first step builds every contact from scratch).
// The figure compares against a copy of the same worlds (the runtime spreads a
// big volley over several, bench/WorldCopy.h); a second line shows raw Box2D
// with every body in one world.
#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Interleave.h"
#include "MallocCounter.h"
#include "VolleyScene.h"
#include "WorldCopy.h"
#include "app/Autoplay.h"
#include "platform/physics/Box2DTimer.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/StepPool.h"

namespace {

constexpr int kWarmSteps = 3;     // raw copy steps before timing
constexpr int kFramesPerRep = 5;  // frames (and raw steps) per repetition

struct VolleyResult {
    bench::Interleaved timing, oneWorld;
    double allocsPerFrame = 0, spillPerFrame = 0;
    int minFlying = 0, minFlyingRaw = 0, worlds = 0;
    double box2dMs = 0, aroundMs = 0, updateMs = 0;  // summed over our frames, then per frame
    int framesSplit = 0;
};

VolleyResult MeasureVolley(int volley, int reps) {
    VolleyResult out;
    const int reached = bench::StartVolley(volley);
    out.worlds = bv::Runtime::Get().physics().shardCount();
    std::printf("  volley of %d: %d balls in the air when measuring starts, in %d Box2D worlds\n", volley, reached,
                out.worlds);
    out.minFlying = out.minFlyingRaw = 1 << 30;
    long long mallocs = 0, spills = 0;
    bench::Worlds copy;
    bench::gClassify = true;
    auto ours = [&] {
        bench::AllocWindow w;
        const double t = bench::Seconds([&] {
            for (int i = 0; i < kFramesPerRep; ++i) {
                bv::Runtime::Get().Frame(bench::kVolleyFrame);
                // Where the frame went: Box2D's own steps (its profile), the
                // rest of the fixed step, the rest of the frame.
                bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
                double box2d = 0;
                for (int k = 0; k < physics.shardCount(); ++k) box2d += physics.shard(k).GetProfile().step;
                const bv::FrameTimes& ft = bv::Runtime::Get().frameTimes();
                out.box2dMs += box2d;
                out.aroundMs += ft.physicsMs - box2d;
                out.updateMs += ft.updateMs;
                ++out.framesSplit;
            }
        });
        mallocs += w.mallocs();
        spills += w.spills();
        out.minFlying = std::min(out.minFlying, bench::BallsInFlight());
        return t;
    };
    auto rawOf = [&](bench::Worlds (*makeCopy)()) {
        return [&, makeCopy] {
            // Built and warmed outside the timing (and outside the allocation count).
            bench::gClassify = false;
            copy = makeCopy();
            for (int i = 0; i < kWarmSteps; ++i) bench::StepAll(copy, bench::kVolleyFrame);
            bench::gClassify = true;
            const double t = bench::Seconds([&] {
                for (int i = 0; i < kFramesPerRep; ++i) bench::StepAll(copy, bench::kVolleyFrame);
            });
            out.minFlyingRaw = std::min(out.minFlyingRaw, bench::AwakeDynamic(copy));
            copy.clear();
            return t;
        };
    };
    out.timing = bench::RunInterleaved(reps, ours, rawOf(&bench::CopyShards));
    bench::gClassify = false;
    const long long countedMallocs = mallocs, countedSpills = spills;
    out.oneWorld = bench::RunInterleaved(std::max(3, reps / 4), ours, rawOf(&bench::CopyAsOneWorld));
    mallocs = countedMallocs;
    spills = countedSpills;
    out.box2dMs /= out.framesSplit;
    out.aroundMs /= out.framesSplit;
    out.updateMs /= out.framesSplit;
    const double frames = static_cast<double>(reps) * kFramesPerRep;
    out.allocsPerFrame = static_cast<double>(mallocs - spills) / frames;
    out.spillPerFrame = static_cast<double>(spills) / frames;
    bv::Runtime::Get().Reset();
    return out;
}

// A whole level played by the bot, headless, against the game time it took.
double AutoplayedLevelTimesRealTime(int level) {
    using namespace bv;
    auto data = bench::TempDir("bv-autoplay-bench");
    bench::BootGame(data);
    ResetAutoplayStats();
    StartAutoplay(false);
    PlayGameControll::levelPlaying = level;
    AppInitInfo::InitInfo();
    SceneManager::LoadScene(scenes::kPlay);
    long long frames = 0;
    const double wall = bench::WallSeconds([&] {
        while (!Runtime::Get().quitRequested() && frames < 60LL * 60 * 30) {
            Runtime::Get().Frame(1.0f / 60.0f);
            ++frames;
        }
    });
    Runtime::Get().Reset();
    return (static_cast<double>(frames) / 60.0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    // Usage: volley_bench [repetitions] (default 41).
    const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    // The ratios are timed in this thread's CPU time against raw Box2D on one
    // thread: the runtime's worlds step on this thread alone too.
    bv::SetPhysicsThreads(1);
    bench::InitSpillClassifier();
    // The Box2D / rest split reads Box2D's step profile; both sides of each
    // ratio pay for its clock alike.
    bv::SetBox2DProfile(true);
    bench::PrintMachine("per-thread CPU time (ratios), wall clock (times real time)");
    std::printf("Volley frame (game + physics) vs raw Box2D on a warmed copy, interleaved (goal: <= 1.15 at 1000)\n");
    double ratio1000 = 0, allocs1000 = 0;
    for (int volley : {50, 200, 1000}) {
        VolleyResult r = MeasureVolley(volley, reps);
        const std::string label = std::to_string(volley) + " in flight";
        bench::PrintRatioLine(label.c_str(), r.timing, kFramesPerRep, "us/frame");
        if (r.worlds > 1) bench::PrintRatioLine("  raw in one world", r.oneWorld, kFramesPerRep, "us/frame");
        std::printf("  %-22s our frame: Box2D steps %.0f us, the rest of the fixed step %.0f us, the rest %.0f us\n", "",
                    r.box2dMs * 1000, r.aroundMs * 1000, r.updateMs * 1000);
        std::printf("  %-22s fewest in flight: ours %d, raw copy %d; allocations per frame %.3f (+%.3f Box2D spill)\n",
                    "", r.minFlying, r.minFlyingRaw, r.allocsPerFrame, r.spillPerFrame);
        if (volley == 1000) {
            ratio1000 = r.timing.ratio().median;
            allocs1000 = r.allocsPerFrame;
        }
    }
    for (int level : {10, 30})
        std::printf("Autoplayed level %d runs %.1f times faster than real time headless\n", level,
                    AutoplayedLevelTimesRealTime(level));
    bench::Figure("volley_ratio_1000", ratio1000);
    bench::Figure("allocs_per_frame_headless", allocs1000);
    return 0;
}
