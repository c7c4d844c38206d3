// N balls bouncing among 81 static bricks: cost of one fixed step through our
// runtime against raw Box2D stepping the same bodies, and heap allocations per
// step after warm-up.
#include <box2d/box2d.h>

#include <cmath>
#include <random>

#include "AllocationCounter.h"
#include "RatioReporter.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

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

void BM_RuntimeStep(benchmark::State& state) {
    BuildRuntimeScene(static_cast<int>(state.range(0)));
    // One frame of 0.02 s is exactly one fixed step plus the frame's phases.
    for (int i = 0; i < kWarmupSteps; ++i) bv::Runtime::Get().Frame(kStep);
    long long allocs = bench::Allocations();
    long long steps = 0;
    for (auto _ : state) {
        bv::Runtime::Get().Frame(kStep);
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - allocs) / static_cast<double>(steps);
    state.counters["bodies"] = bv::Runtime::Get().physics().bodyCount();
    bv::Runtime::Get().Reset();
}

void BM_RawBox2DStep(benchmark::State& state) {
    b2World world({0, 0});
    auto box = [&](float x, float y, float hw, float hh, uint16 category) {
        b2BodyDef def;
        def.position = {x, y};
        b2Body* b = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.filter.categoryBits = category;
        b->CreateFixture(&fd);
    };
    for (const Walls& w : kWalls) box(w.x, w.y, w.hw, w.hh, 1);
    ForEachBrick([&](float x, float y) { box(x, y, 0.5f, 0.5f, 1); });
    for (const Spawn& s : MakeBalls(static_cast<int>(state.range(0)))) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = {s.x, s.y};
        def.fixedRotation = true;
        def.gravityScale = 0;
        def.linearVelocity = {s.vx, s.vy};
        b2Body* b = world.CreateBody(&def);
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
    for (int i = 0; i < kWarmupSteps; ++i) world.Step(kStep, 8, 3);
    long long allocs = bench::Allocations();
    long long steps = 0;
    for (auto _ : state) {
        world.Step(kStep, 8, 3);
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - allocs) / static_cast<double>(steps);
}

BENCHMARK(BM_RuntimeStep)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DStep)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_RuntimeStep", "BM_RawBox2DStep", "Fixed step, our runtime vs raw Box2D (goal: <= 1.15 at 500 balls)");
    benchmark::Shutdown();
    return 0;
}
