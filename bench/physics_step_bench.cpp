// N balls bouncing among 81 static bricks: cost of one fixed step through our
// runtime against raw Box2D stepping the same bodies, both built in this
// process and timed in turns (bench/Interleave.h), and heap allocations per
// step after warm-up counted at the malloc level.
//
// Past 64 balls the runtime spreads them over several Box2D worlds; the
// figure's raw side steps bare copies of those same worlds (bench/WorldCopy.h),
// so it measures what the runtime adds. A second line times raw Box2D with
// every body in one world, built on its own: what the spreading saves.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "Interleave.h"
#include "MallocCounter.h"
#include "WorldCopy.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/StepPool.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kBallRadius = 0.15f;
constexpr float kSpeed = 12.0f;
constexpr int kWarmupSteps = 100;

struct Spawn {
    float x, y, vx, vy;
};

std::vector<Spawn> MakeBalls(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(-5.0f, 5.0f), py(-7.5f, -1.0f), angle(0.2f, 2.9f);
    std::vector<Spawn> out;
    for (int i = 0; i < n; ++i) {
        float a = angle(rng);
        out.push_back({px(rng), py(rng), std::cos(a) * kSpeed, std::sin(a) * kSpeed});
    }
    return out;
}

// Brick cells: 9 x 9, 1 unit with 0.1 gaps, above the balls.
template <class Fn>
void ForEachBrick(Fn&& fn) {
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) fn(-4.4f + c * 1.1f, 0.5f + r * 1.1f);
}

struct Walls {
    float x, y, hw, hh;
};
constexpr Walls kWalls[] = {{0, 11.0f, 7, 0.5f}, {0, -8.5f, 7, 0.5f}, {-6.0f, 1.25f, 0.5f, 10}, {6.0f, 1.25f, 0.5f, 10}};

class BallBehaviour : public bv::Behaviour {
public:
    int hits = 0;

protected:
    void OnCollisionEnter2D(const bv::Collision2D&) override { ++hits; }
};

void BuildRuntimeScene(int n) {
    using namespace bv;
    Runtime::Get().Reset();
    Runtime::Get().Boot({});
    Runtime::Get().physics().SetLayerCollision(9, 9, false);
    for (const Walls& w : kWalls) {
        GameObject* go = GameObject::Create("wall");
        go->transform().SetPosition({w.x, w.y, 0});
        go->AddComponent<BoxCollider2D>(Vector2{2 * w.hw, 2 * w.hh});
    }
    GameObject* board = GameObject::Create("board");
    ForEachBrick([&](float x, float y) {
        GameObject* go = GameObject::Create("brick", true, &board->transform());
        go->SetLayer(10);
        go->transform().SetPosition({x, y, 0});
        go->AddComponent<BoxCollider2D>(Vector2{1, 1});
    });
    for (const Spawn& s : MakeBalls(n)) {
        GameObject* go = GameObject::Create("ball");
        go->SetLayer(9);
        go->transform().SetPosition({s.x, s.y, 0});
        auto* rb = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
        rb->SetGravityScale(0);
        rb->SetFixedRotation(true);
        go->AddComponent<CircleCollider2D>(kBallRadius)->SetSharedMaterial({1.0f, 0.0f});
        go->AddComponent<BallBehaviour>();
        rb->SetVelocity({s.vx, s.vy});
    }
}

std::unique_ptr<b2World> BuildRawScene(int n) {
    auto world = std::make_unique<b2World>(b2Vec2(0, 0));
    auto box = [&](float x, float y, float hw, float hh, uint16 category) {
        b2BodyDef def;
        def.position = {x, y};
        b2Body* b = world->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.filter.categoryBits = category;
        b->CreateFixture(&fd);
    };
    for (const Walls& w : kWalls) box(w.x, w.y, w.hw, w.hh, 1);
    ForEachBrick([&](float x, float y) { box(x, y, 0.5f, 0.5f, 1); });
    for (const Spawn& s : MakeBalls(n)) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = {s.x, s.y};
        def.fixedRotation = true;
        def.gravityScale = 0;
        def.linearVelocity = {s.vx, s.vy};
        b2Body* b = world->CreateBody(&def);
        b2CircleShape c;
        c.m_radius = kBallRadius;
        b2FixtureDef fd;
        fd.shape = &c;
        fd.density = 1;
        fd.friction = 0;
        fd.restitution = 1;
        fd.restitutionThreshold = 0;
        fd.filter.categoryBits = 2;
        fd.filter.maskBits = 1;  // balls never meet balls
        b->CreateFixture(&fd);
    }
    return world;
}

struct StepResult {
    bench::Interleaved timing, oneWorld;
    int worlds = 1;
    double oursAllocs = 0, oursSpill = 0, rawAllocs = 0, rawSpill = 0;  // per step
};

// Both scenes live side by side; each is warmed by the same number of steps,
// then repetitions of `steps` steps alternate between them.
StepResult CompareAt(int balls, int reps, int steps) {
    BuildRuntimeScene(balls);
    bench::Worlds raw = bench::CopyShards();
    std::unique_ptr<b2World> oneWorld = BuildRawScene(balls);
    // One frame of 0.02 s is exactly one fixed step plus the frame's phases.
    for (int i = 0; i < kWarmupSteps; ++i) {
        bv::Runtime::Get().Frame(kStep);
        bench::StepAll(raw, kStep);
        oneWorld->Step(kStep, 8, 3);
    }
    StepResult out;
    out.worlds = bv::Runtime::Get().physics().shardCount();
    long long oursMallocs = 0, oursSpills = 0, rawMallocs = 0, rawSpills = 0;
    bench::gClassify = true;
    out.timing = bench::RunInterleaved(
        reps,
        [&] {
            bench::AllocWindow w;
            const double t = bench::Seconds([&] {
                for (int i = 0; i < steps; ++i) bv::Runtime::Get().Frame(kStep);
            });
            oursMallocs += w.mallocs();
            oursSpills += w.spills();
            return t;
        },
        [&] {
            bench::AllocWindow w;
            const double t = bench::Seconds([&] {
                for (int i = 0; i < steps; ++i) bench::StepAll(raw, kStep);
            });
            rawMallocs += w.mallocs();
            rawSpills += w.spills();
            return t;
        });
    bench::gClassify = false;
    if (out.worlds > 1)
        out.oneWorld = bench::RunInterleaved(
            std::max(3, reps / 4),
            [&] {
                return bench::Seconds([&] {
                    for (int i = 0; i < steps; ++i) bv::Runtime::Get().Frame(kStep);
                });
            },
            [&] {
                return bench::Seconds([&] {
                    for (int i = 0; i < steps; ++i) oneWorld->Step(kStep, 8, 3);
                });
            });
    const double total = static_cast<double>(reps) * steps;
    out.oursAllocs = static_cast<double>(oursMallocs - oursSpills) / total;
    out.oursSpill = static_cast<double>(oursSpills) / total;
    out.rawAllocs = static_cast<double>(rawMallocs - rawSpills) / total;
    out.rawSpill = static_cast<double>(rawSpills) / total;
    raw.clear();
    oneWorld.reset();
    bv::Runtime::Get().Reset();
    return out;
}

// The smallest ball count in `counts` at which raw Box2D's own stack
// allocator spills to the heap during a step (0 if none does).
int SpillStartsAt(std::initializer_list<int> counts) {
    for (int n : counts) {
        std::unique_ptr<b2World> raw = BuildRawScene(n);
        for (int i = 0; i < 5; ++i) raw->Step(kStep, 8, 3);
        bench::gClassify = true;
        bench::AllocWindow w;
        for (int i = 0; i < 10; ++i) raw->Step(kStep, 8, 3);
        bench::gClassify = false;
        if (w.spills() > 0) return n;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Usage: physics_step_bench [repetitions] (default 31; steps per repetition scale with the count).
    const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
    // The ratios are timed in this thread's CPU time against raw Box2D on one
    // thread: the runtime's worlds step on this thread alone too.
    bv::SetPhysicsThreads(1);
    bench::InitSpillClassifier();
    bench::PrintMachine("per-thread CPU time");
    std::printf("Fixed step: our runtime vs raw Box2D, interleaved in one process (goal: <= 1.08 at 500 and 2000)\n");
    double ratio500 = 0, ratio2000 = 0;
    for (int balls : {50, 500, 2000}) {
        const int steps = balls >= 2000 ? 10 : balls >= 500 ? 25 : 100;
        StepResult r = CompareAt(balls, reps, steps);
        const std::string label = std::to_string(balls) + " balls";
        std::printf("  %d balls in %d Box2D worlds\n", balls, r.worlds);
        bench::PrintRatioLine(label.c_str(), r.timing, steps, "us/step");
        if (r.worlds > 1) bench::PrintRatioLine("  raw in one world", r.oneWorld, steps, "us/step");
        std::printf("  %-22s allocations per step: ours %.3f (+%.3f Box2D spill)  raw %.3f (+%.3f spill)\n", "",
                    r.oursAllocs, r.oursSpill, r.rawAllocs, r.rawSpill);
        if (balls == 500) ratio500 = r.timing.ratio().median;
        if (balls == 2000) ratio2000 = r.timing.ratio().median;
    }
    const int spill = SpillStartsAt({1000, 1500, 2000, 2500, 3000, 4000, 5000});
    if (spill) std::printf("Box2D's stack allocator first spills to the heap at %d balls (raw Box2D, this scene)\n", spill);
    else std::printf("Box2D's stack allocator did not spill up to 5000 balls\n");
    bench::Figure("step_ratio_500", ratio500);
    bench::Figure("step_ratio_2000", ratio2000);
    return 0;
}
