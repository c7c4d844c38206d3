#pragma once
// The play screen in a big volley, shared by the volley and drawn-frame
// benchmarks. The board holds three full rows of bricks that never break and
// six empty rows above them; the launcher fires the volley as in play and
// each ball it sends off is lifted into that pocket, where it rattles between
// the bricks and the top wall for as long as the benchmark runs: every ball
// launched stays in the air. Include from one .cpp only.
#include <box2d/box2d.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneData.h"
#include "scenes/SceneIndex.h"
#include "turn/EndPanels.h"

namespace bench {

constexpr float kVolleyFrame = 0.02f;  // one fixed step per frame

inline void BootGame(const std::filesystem::path& data) {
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

// Balls in the air: awake dynamic bodies of the running worlds.
inline int BallsInFlight() {
    bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
    int n = 0;
    for (int k = 0; k < physics.shardCount(); ++k)
        for (b2Body* b = physics.shard(k).GetBodyList(); b; b = b->GetNext())
            n += b->IsEnabled() && b->IsAwake() && b->GetType() == b2_dynamicBody;
    return n;
}

// Writes a full board of bricks that never break (rows 0 to 2, all nine
// columns) with six empty rows above, and `balls` starting balls, into `dir`.
constexpr int kBrickRows = 3;

inline void WritePocketLevel(const std::filesystem::path& dir, int balls) {
    std::string codes, numbers;
    for (int row = 8; row >= 0; --row) {
        for (int slot = 8; slot >= 0; --slot) {
            const bool brick = row <= kBrickRows - 1;
            const bool last = row == 0 && slot == 0;
            codes += std::string(brick ? "1" : "0") + (last ? "" : ",");
            numbers += std::string(brick ? "1000000" : "0") + (last ? "" : ",");
        }
    }
    std::ofstream(dir / "mapdata1") << codes << "." << numbers;
    std::ofstream(dir / "ball_starting") << balls;
}

inline void FireUpwards() {
    using namespace bv;
    const Vector2 up{0.35f, 3.0f};  // up, a little aslant
    for (PointerPhase p : {PointerPhase::Down, PointerPhase::Drag, PointerPhase::Up})
        Runtime::Get().QueueInput(InputEvent::PointerAt(p, up, true));
}

// The pocket between the top of the bricks and the top wall.
constexpr float kPocketBottom = bv::scene::kYstart + (kBrickRows - 1) * bv::scene::kRowPitch + 0.5f + 0.3f;
constexpr float kPocketTop = bv::scene::kTopInnerY - 0.3f;
constexpr float kPocketHalfWidth = bv::scene::kWallInnerX - 0.3f;

// Moves each ball the launcher has just sent off into the pocket, keeping its
// velocity: the board is closed, so nothing else could get there, and from
// there nothing gets out. Called between frames, never inside one.
inline void RaiseNewBallsIntoPocket(uint32_t& seed) {
    using namespace bv;
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools || !pools->ballPooler) return;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (GameObject* go : pools->ballPooler->PooledObjects) {
        if (!go->activeInHierarchy() || go->transform().position().y >= kPocketBottom) continue;
        auto* ball = go->GetComponent<BallControll>();
        if (!ball || ball->end) continue;
        const float x = -kPocketHalfWidth + 2 * kPocketHalfWidth * next();
        const float y = kPocketBottom + (kPocketTop - kPocketBottom) * next();
        go->transform().SetPosition({x, y, 0});
    }
}

// Opens the play screen on the closed board, fires a volley of `volley`
// balls (both speed-ups come on while it launches), lifts each into the
// pocket as it leaves, and plays on until every ball is out and the effect
// pools have grown to this volley's needs. Returns the balls in the air.
inline int StartVolley(int volley) {
    using namespace bv;
    auto dir = TempDir("bv-volley-bench");
    WritePocketLevel(dir, volley);
    BootGame(dir);
    Resources::SetTextDir(dir);
    AppInitInfo::InitInfo();
    PlayGameControll::levelPlaying = 1;
    SceneManager::LoadScene(scenes::kPlay);
    for (int i = 0; i < 3; ++i) Runtime::Get().Frame(kVolleyFrame);
    FireUpwards();
    uint32_t seed = 12345;
    PlayGameControll* c = PlayGameControll::instane;
    // Launches come every other frame; then a flash's life and more to settle.
    for (int i = 0; i < volley * 3 + 100 && c && c->ballShooted < volley; ++i) {
        Runtime::Get().Frame(kVolleyFrame);
        RaiseNewBallsIntoPocket(seed);
    }
    for (int i = 0; i < 150; ++i) {
        Runtime::Get().Frame(kVolleyFrame);
        RaiseNewBallsIntoPocket(seed);
    }
    return BallsInFlight();
}

}  // namespace bench
