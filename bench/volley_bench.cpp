// Volleys of 50, 200 and 1,000 balls on a full board of unbreakable bricks,
// through the real play screen, both speed-ups included: cost of one frame of
// game plus physics against raw Box2D stepping a copy of the same bodies, heap
// allocations per frame after warm-up, and how many times faster than real
// time a whole autoplayed level runs headless.
#include <box2d/box2d.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "actors/BallControll.h"
#include "actors/PoolerManager.h"
#include "app/Autoplay.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneIndex.h"
#include "turn/EndPanels.h"

namespace {

constexpr float kFrame = 0.02f;  // one fixed step per frame
constexpr int kMeasuredFrames = 100;

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void Boot(const std::filesystem::path& data) {
    using namespace bv;
    Runtime::Get().Reset();
    RuntimeConfig cfg;
    cfg.seed = 5;
    cfg.dataDir = data;
    Runtime::Get().Boot(cfg);
    PlayerPrefs::Instance().Open(data);
    PlayGameControll::ResetStatics();
    AppInitInfo::ResetToProcessStart();
    EndPanels::Reset();
    RegisterGameScenes();
}

// Opens the play screen on a board of bricks that never break: six full rows
// with one open lane in the middle, and three empty rows above them. The volley
// goes straight up the lane and rattles in the pocket between the bricks and
// the top wall, so nearly every ball launched stays in the air. Returns just
// after the second speed-up (12 s into the volley); a 1,000-ball volley is
// still being launched then.
void StartVolley(int balls) {
    using namespace bv;
    auto dir = TempDir("bv-volley-bench");
    std::string codes, numbers;
    for (int row = 8; row >= 0; --row) {
        for (int slot = 8; slot >= 0; --slot) {
            const bool brick = row <= 5 && slot != 4;
            const bool last = row == 0 && slot == 0;
            codes += std::string(brick ? "1" : "0") + (last ? "" : ",");
            numbers += std::string(brick ? "1000000" : "0") + (last ? "" : ",");
        }
    }
    std::ofstream(dir / "mapdata1") << codes << "." << numbers;
    std::ofstream(dir / "ball_starting") << balls;
    Boot(dir);
    Resources::SetTextDir(dir);
    AppInitInfo::InitInfo();
    PlayGameControll::levelPlaying = 1;
    SceneManager::LoadScene(scenes::kPlay);
    for (int i = 0; i < 3; ++i) Runtime::Get().Frame(kFrame);
    PlayGameControll* c = PlayGameControll::instane;
    auto fire = [&](int extraFrames) {
        InputEvent e;
        e.kind = InputEvent::Kind::Pointer;
        e.inWorldUnits = true;
        e.position = {0.35f, 3.0f};  // up the open lane, a little aslant
        for (PointerPhase p : {PointerPhase::Down, PointerPhase::Drag, PointerPhase::Up}) {
            e.phase = p;
            Runtime::Get().QueueInput(e);
        }
        const double start = Time::time();
        while (Time::time() - start < 12.5) Runtime::Get().Frame(kFrame);
        for (int i = 0; i < extraFrames; ++i) Runtime::Get().Frame(kFrame);
    };
    // The first volley warms every pool up to this volley's needs; the level
    // then restarts in place, as Replay does, and the second volley is measured.
    fire(kMeasuredFrames + 20);
    PoolerManager::Instance->transform().SetPosition({0, 0, 0});
    PoolerManager::Instance->OffAllObject();
    c->StartPlay();
    for (int i = 0; i < 3; ++i) Runtime::Get().Frame(kFrame);
    fire(0);
}

// The enabled bodies of our world, copied into a bare Box2D world with the
// same layer rules expressed as category bits.
std::unique_ptr<b2World> CopyWorld() {
    using namespace bv;
    b2World& src = Runtime::Get().physics().world();
    auto dst = std::make_unique<b2World>(b2Vec2(0, 0));
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
        if (!b->IsEnabled()) continue;
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = dst->CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            auto* collider = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            const int layer = collider->gameObject().layer();
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.isSensor = f->IsSensor();
            fd.filter.categoryBits = static_cast<uint16>(1u << (layer & 15));
            uint32_t mask = Runtime::Get().physics().CollisionMask(layer);
            fd.filter.maskBits = static_cast<uint16>(mask & 0xFFFF);
            copy->CreateFixture(&fd);
        }
    }
    return dst;
}

// Each iteration copies the world as it stands into a bare Box2D world, then
// times one raw step of the copy and one full frame of ours from that same
// state, so the two never drift apart.
void BM_VolleyFrame(benchmark::State& state) {
    StartVolley(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double ours = 0, raw = 0;
    long long allocs = 0, frames = 0, flying = 0;
    const bool trace = getenv("BV_ALLOC_TRACE") != nullptr;
    for (auto _ : state) {
        auto copy = CopyWorld();
        auto r0 = Clock::now();
        copy->Step(kFrame, 8, 3);
        auto r1 = Clock::now();
        long long before = bench::Allocations();
        bench::gTrace = trace;
        auto o0 = Clock::now();
        bv::Runtime::Get().Frame(kFrame);
        auto o1 = Clock::now();
        bench::gTrace = false;
        allocs += bench::Allocations() - before;
        raw += std::chrono::duration<double>(r1 - r0).count();
        ours += std::chrono::duration<double>(o1 - o0).count();
        state.SetIterationTime(std::chrono::duration<double>(o1 - o0).count());
        for (b2Body* b = copy->GetBodyList(); b; b = b->GetNext()) flying += b->GetType() == b2_dynamicBody;
        ++frames;
    }
    state.counters["ours_us"] = ours / frames * 1e6;
    state.counters["raw_box2d_us"] = raw / frames * 1e6;
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["balls_flying"] = static_cast<double>(flying) / static_cast<double>(frames);
    bv::Runtime::Get().Reset();
}

BENCHMARK(BM_VolleyFrame)->Arg(50)->Arg(200)->Arg(1000)->Iterations(kMeasuredFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole level played by the bot, headless, against the game time it took.
void BM_AutoplayedLevelRealTimeFactor(benchmark::State& state) {
    using namespace bv;
    for (auto _ : state) {
        auto data = TempDir("bv-autoplay-bench");
        Boot(data);
        ResetAutoplayStats();
        StartAutoplay(false);
        PlayGameControll::levelPlaying = static_cast<int>(state.range(0));
        AppInitInfo::InitInfo();
        SceneManager::LoadScene(scenes::kPlay);
        auto t0 = std::chrono::steady_clock::now();
        long long frames = 0;
        while (!Runtime::Get().quitRequested() && frames < 60LL * 60 * 30) {
            Runtime::Get().Frame(1.0f / 60.0f);
            ++frames;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["times_real_time"] = (frames / 60.0) / wall;
        state.counters["game_seconds"] = frames / 60.0;
        Runtime::Get().Reset();
    }
}
BENCHMARK(BM_AutoplayedLevelRealTimeFactor)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The "ratio" counter is ours / raw Box2D per frame (goal: <= 1.25 at 1000 balls).
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
