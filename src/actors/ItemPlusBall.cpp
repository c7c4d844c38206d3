/*
 * Reacts to two layers. A ball clears the cell in the level record, raises both ball counters,
 * shows a pooled burst and switches the pickup off. The removal layer only switches it off, so the
 * record still holds it. Activation clears the collected flag, which lets a pooled copy be
 * collected again in its next use.
 */
#include "actors/ItemPlusBall.h"

#include "actors/BallControll.h"
#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Saturating.h"
#include "platform/physics/Collider2D.h"
#include "scenes/SceneData.h"
#include "screens/ControlSound.h"

namespace bv {

void ItemPlusBall::OnEnable() { active = false; }

void ItemPlusBall::OnTriggerEnter2D(Collider2D& other) {
    const int layer = other.gameObject().layer();
    if (layer == scene::kLayerRemoval) {
        gameObject().SetActive(false);
        return;
    }
    // Two balls in the same step must add one ball only: `active` guards it.
    if (layer != scene::kLayerBalls || active) return;
    ClearLevelCell(stt, "extra ball");
    PlayGameControll::totalBall = SaturatingAdd(PlayGameControll::totalBall, 1);
    BallControll::ballEndShow += 1;
    if (PoolerManager* pools = PoolerManager::Instance; pools && pools->effectPlusBallPooler) {
        // The copy comes back inactive, so it is placed first and shown afterwards.
        GameObject* burst = pools->effectPlusBallPooler->GetPooledObject();
        burst->transform().SetPosition(transform().position());
        burst->SetActive(true);
    }
    active = true;
    ControlSound::Play(&ControlSound::PlaySoundPlusBall);
    gameObject().SetActive(false);
}

}  // namespace bv
