/*
 * Opens the play screen on a board described by a sparse map of cells and finds the objects
 * spawned for it. OpenBoard writes a level text and a ball list, then opens that level; At and
 * BrickAt search the pools under PoolerManager, so they need OpenBoard to have run. FireBall and
 * FireUntil send plain physics circles at the bricks in place of a real volley. Static state is
 * reset both before and after a test.
 */
#include "actors/BoardSceneFixture.h"

#include <string>

#include "actors/BallControll.h"
#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "scenes/SceneData.h"
#include "screens/SettingPause.h"

namespace bv::test {

void BoardSceneFixture::SetUp() {
    PlaySceneFixture::SetUp();
    BallControll::ResetStatics();
}

// The sound switch is static and outlives a test, so one that ends with sound off would mute the
// next.
void BoardSceneFixture::TearDown() {
    PlaySceneFixture::TearDown();
    BallControll::ResetStatics();
    SettingPause::sound = true;
}

PlayGameControll* BoardSceneFixture::OpenBoard(const std::map<int, CellDef>& cells) {
    // A level text lists its cells from the highest index down to cell 0.
    std::string codes, numbers;
    // Cell 0 is written last, so it alone gets no trailing comma. A cell missing from the map
    // becomes 0 in both lists.
    for (int i = 80; i >= 0; --i) {
        auto it = cells.find(i);
        const CellDef c = it == cells.end() ? CellDef{0, 0} : it->second;
        codes += std::to_string(c.code) + (i ? "," : "");
        numbers += std::to_string(c.number) + (i ? "," : "");
    }
    WriteLevel(kLevel, codes + "." + numbers);
    std::string balls;
    // One "10" per level up to kLevel: seven lines joined by six newlines.
    for (int i = 0; i < kLevel; ++i) balls += i ? "\n10" : "10";
    WriteBallStarting(balls);
    return OpenPlay(kLevel);
}

// Slots run towards -x: index 22 is row 2, slot 4, four pitches left of kXstart and two above
// kYstart.
Vector2 BoardSceneFixture::CellPos(int index) {
    return {scene::kXstart - static_cast<float>(index % 9) * scene::kColumnPitch,
            scene::kYstart + static_cast<float>(index / 9) * scene::kRowPitch};
}

GameObject* BoardSceneFixture::At(int stt) {
    for (Transform* child : PoolerManager::Instance->transform().children()) {
        auto* pool = child->gameObject().GetComponent<ObjectPooler>();
        if (!pool) continue;
        for (GameObject* go : pool->PooledObjects) {
            if (!go->activeInHierarchy()) continue;
            // Stays -1 for pooled objects that hold no cell, such as effects, so they match no
            // board index.
            int cell = -1;
            if (auto* item = go->GetComponent<Item>()) cell = item->stt;
            else if (auto* laser = go->GetComponent<ItemLaser>()) cell = laser->stt;
            else if (auto* plus = go->GetComponent<ItemPlusBall>()) cell = plus->stt;
            else if (auto* xoay = go->GetComponent<ItemXoay>()) cell = xoay->stt;
            if (cell == stt) return go;
        }
    }
    return nullptr;
}

Item* BoardSceneFixture::BrickAt(int stt) {
    GameObject* go = At(stt);
    return go ? go->GetComponent<Item>() : nullptr;
}

int BoardSceneFixture::ActiveCount(const ObjectPooler* pool) {
    int n = 0;
    for (GameObject* go : pool->PooledObjects) n += go->activeSelf() ? 1 : 0;
    return n;
}

GameObject* BoardSceneFixture::FireBall(Vector2 from, Vector2 velocity) {
    GameObject* go = GameObject::Create("TestBall");
    go->SetLayer(scene::kLayerBalls);
    go->transform().SetPosition({from.x, from.y, 0});
    auto* body = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
    body->SetGravityScale(0);
    body->SetFixedRotation(true);
    body->SetBullet(true);
    // Full bounce, no friction and no gravity keep the ball's speed through a bounce.
    go->AddComponent<CircleCollider2D>(scene::kBallRadius)->SetSharedMaterial({.bounciness = 1, .friction = 0});
    body->SetVelocity(velocity);
    return go;
}

bool BoardSceneFixture::FireUntil(Vector2 from, Vector2 velocity, const std::function<bool()>& done) {
    GameObject* ball = FireBall(from, velocity);
    const bool held = StepUntil(done, 180);
    ball->SetActive(false);
    GameObject::Destroy(ball);
    return held;
}

}  // namespace bv::test
