/*
 * Waits for the end of the turn in which a ball touched it, then clears its cell in the level
 * record and switches itself off. The removal layer takes it off at once and leaves the cell as it
 * is.
 */
#include "actors/ItemXoay.h"

#include "actors/BallControll.h"
#include "actors/Item.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "scenes/SceneData.h"

namespace bv {

void ItemXoay::OnEnable() {
    active = false;
    BallControll::eventEndTurn.Subscribe([this] { EndTurn(); }, this);
}

// Subscribed exactly while on the board, whichever way it leaves.
void ItemXoay::OnDisable() { BallControll::eventEndTurn.UnsubscribeAll(this); }

void ItemXoay::OnTriggerEnter2D(Collider2D& other) {
    const int layer = other.gameObject().layer();
    if (layer == scene::kLayerRemoval) {
        BallControll::eventEndTurn.UnsubscribeAll(this);
        gameObject().SetActive(false);
    } else if (layer == scene::kLayerBalls) {
        active = true;
    }
}

void ItemXoay::EndTurn() {
    // An untouched one keeps its subscription and is asked again at the next turn's end.
    if (!active) return;
    ClearLevelCell(stt, "deflector");
    BallControll::eventEndTurn.UnsubscribeAll(this);
    gameObject().SetActive(false);
}

}  // namespace bv
