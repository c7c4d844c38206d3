// A volley through the real play screen with 1,000 balls in the air (both
// speed-ups on): one frame of game plus physics against raw Box2D stepping a
// copy of the same bodies, timed in turns in this process; heap allocations
// per frame counted at the malloc level; and how many times faster than real
// time a whole autoplayed level runs headless.
//
// The copy is rebuilt for every repetition from the world as it stands, then
// stepped three times before timing, so its contacts exist and its bodies are as
// awake as ours (a fresh copy's first step builds every contact from scratch).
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
#include "app/Autoplay.h"
#include "platform/physics/Collider2D.h"

namespace {

constexpr int kWarmSteps = 3;     // raw copy steps before timing
constexpr int kFramesPerRep = 5;  // frames (and raw steps) per repetition

// The enabled bodies of our world, copied into a bare Box2D world. Each layer
// in use gets its own category bit and the layer matrix becomes the masks;
// triggers take no Box2D contacts in our world, so here they meet nothing.
std::unique_ptr<b2World> CopyWorld() {
    using namespace bv;
    PhysicsWorld& physics = Runtime::Get().physics();
    b2World& src = physics.world();
    std::map<int, uint16> bitOfLayer;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const int layer = reinterpret_cast<Collider2D*>(f->GetUserData().pointer)->gameObject().layer();
            if (!bitOfLayer.count(layer) && bitOfLayer.size() < 16)
                bitOfLayer[layer] = static_cast<uint16>(1u << bitOfLayer.size());
        }
    auto dst = std::make_unique<b2World>(b2Vec2(0, 0));
    dst->SetAllowSleeping(src.GetAllowSleeping());
    // Created oldest first, so the copy's body list (newest first) runs in
    // the same order as ours and the solver walks the bodies alike.
    std::vector<b2Body*> bodies;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext())
        if (b->IsEnabled()) bodies.push_back(b);
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        b2Body* b = *it;
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.gravityScale = b->GetGravityScale();
        def.awake = b->IsAwake();
        def.allowSleep = b->IsSleepingAllowed();
        b2Body* copy = dst->CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const int layer = reinterpret_cast<Collider2D*>(f->GetUserData().pointer)->gameObject().layer();
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.isSensor = f->IsSensor();
            uint16 mask = 0;
            for (const auto& [other, bit] : bitOfLayer)
                if (physics.LayersCollide(layer, other)) mask |= bit;
            fd.filter.categoryBits = f->IsSensor() ? 0 : bitOfLayer[layer];
            fd.filter.maskBits = f->IsSensor() ? 0 : mask;
            copy->CreateFixture(&fd);
        }
    }
    return dst;
}

int CountInFlight(b2World& w) {
    int n = 0;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) n += b->IsAwake() && b->GetType() == b2_dynamicBody;
    return n;
}

struct VolleyResult {
    bench::Interleaved timing;
    double allocsPerFrame = 0, spillPerFrame = 0;
    int minFlying = 0, minFlyingRaw = 0;
};

VolleyResult MeasureVolley(int volley, int reps) {
    VolleyResult out;
    const int reached = bench::StartVolley(volley);
    std::printf("  volley of %d: %d balls in the air when measuring starts\n", volley, reached);
    out.minFlying = out.minFlyingRaw = 1 << 30;
    long long mallocs = 0, spills = 0;
    std::unique_ptr<b2World> copy;
    bench::gClassify = true;
    auto ours = [&] {
        bench::AllocWindow w;
        const double t = bench::Seconds([] {
            for (int i = 0; i < kFramesPerRep; ++i) bv::Runtime::Get().Frame(bench::kVolleyFrame);
        });
        mallocs += w.mallocs();
        spills += w.spills();
        out.minFlying = std::min(out.minFlying, bench::BallsInFlight());
        return t;
    };
    auto raw = [&] {
        // Built and warmed outside the timing (and outside the allocation count).
        bench::gClassify = false;
        copy = CopyWorld();
        for (int i = 0; i < kWarmSteps; ++i) copy->Step(bench::kVolleyFrame, 8, 3);
        bench::gClassify = true;
        const double t = bench::Seconds([&] {
            for (int i = 0; i < kFramesPerRep; ++i) copy->Step(bench::kVolleyFrame, 8, 3);
        });
        out.minFlyingRaw = std::min(out.minFlyingRaw, CountInFlight(*copy));
        copy.reset();
        return t;
    };
    out.timing = bench::RunInterleaved(reps, ours, raw);
    bench::gClassify = false;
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
    const double wall = bench::Seconds([&] {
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
    bench::InitSpillClassifier();
    std::printf("Volley frame (game + physics) vs raw Box2D on a warmed copy, interleaved (goal: <= 1.15 at 1000)\n");
    double ratio1000 = 0, allocs1000 = 0;
    for (int volley : {50, 200, 1000}) {
        VolleyResult r = MeasureVolley(volley, reps);
        const std::string label = std::to_string(volley) + " in flight";
        bench::PrintRatioLine(label.c_str(), r.timing, kFramesPerRep, "us/frame");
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
