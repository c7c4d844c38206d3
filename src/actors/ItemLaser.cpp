#include "actors/ItemLaser.h"

#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/Item.h"
#include "actors/PoolerManager.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Animator.h"
#include "scenes/SceneData.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

// A beam stands on the board's middle height, so it spans all nine rows.
constexpr float kColumnBeamY = 0.59f;

void Fire(ObjectPooler* pool, Vector3 at) {
    if (!pool) return;
    GameObject* beam = pool->GetPooledObject();
    beam->transform().SetPosition(at);
    beam->SetActive(true);
}

}  // namespace

void ItemLaser::OnEnable() {
    active = false;
    BallControll::eventEndTurn.Subscribe([this] { EndTurn(); }, this);
}

// Every way off the board ends the subscription, the board clear included: a
// pooled laser must not answer the end of a turn while it waits in its pool.
void ItemLaser::OnDisable() { BallControll::eventEndTurn.UnsubscribeAll(this); }

void ItemLaser::OnTriggerEnter2D(Collider2D& other) {
    const int layer = other.gameObject().layer();
    if (layer == scene::kLayerRemoval) {
        BallControll::eventEndTurn.UnsubscribeAll(this);
        gameObject().SetActive(false);
        return;
    }
    if (layer != scene::kLayerBalls) return;
    active = true;
    ControlSound::Play(&ControlSound::PlaySoundLazer);
    if (anim) anim->Play("lazerCross");
    if (horizontal) LaserHorizontal();
    if (vertical) LaserVertical();
    if (cross) {
        LaserHorizontal();
        LaserVertical();
    }
}

void ItemLaser::LaserHorizontal() {
    if (PoolerManager* pools = PoolerManager::Instance)
        Fire(pools->effectLazerHorizontalPooler, {0, transform().position().y, 0});
}

void ItemLaser::LaserVertical() {
    if (PoolerManager* pools = PoolerManager::Instance)
        Fire(pools->effectLazerVerticalPooler, {transform().position().x, kColumnBeamY, 0});
}

void ItemLaser::EndTurn() {
    if (!active) return;
    ClearLevelCell(stt, "laser");
    BallControll::eventEndTurn.UnsubscribeAll(this);
    gameObject().SetActive(false);
}

}  // namespace bv
