/*
 * Turns a brick crossing the losing line into one of three ends: the endless run is closed, the
 * continue is offered, or the level is lost and the end panel is scheduled. Everything after the
 * layer test depends on AlreadyHandled, which reads the frame number and the routine handle left
 * by an earlier entry. The scene references are resolved at the moment of use through
 * OrController.
 */
#include "turn/CheckGameEndFail.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/prefs/PlayerPrefs.h"
#include "scenes/SceneData.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "turn/EndPanels.h"
#include "turn/TurnAds.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

// The member pointer lets one helper serve all three panels. The result is null when neither side
// has the object, so callers must cope with that.
GameObject* OrController(GameObject* own, GameObject* PlayGameControll::*member) {
    if (own) return own;
    return PlayGameControll::instane ? PlayGameControll::instane->*member : nullptr;
}

}  // namespace

bool CheckGameEndFail::AlreadyHandled() const {
    if (handledFrame_ == Time::frameCount()) return true;
    if (pending_.valid() && !pending_.IsDone()) return true;
    GameObject* endPanel = OrController(panelEndgame, &PlayGameControll::panelEndgame);
    return endPanel && endPanel->activeSelf();
}

void CheckGameEndFail::OnTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().layer() != scene::kLayerBricks) return;
    if (AlreadyHandled()) return;
    // Set before the branches, so each path below counts as handled for the rest of this frame.
    handledFrame_ = Time::frameCount();
    if (EndlessRun::Active()) {
        // The run is over: no continue, and the level in progress is not touched.
        if (PlayGameControll* c = PlayGameControll::instane) EndlessRun::Lose(*c);
        return;
    }

    PlayerPrefs::Instance().SetInt("j", 0);  // the saved game is discarded
    if (GameObject* warning = OrController(dangreous, &PlayGameControll::dangreous)) warning->SetActive(false);
    ControlSound::Play(&ControlSound::PlaySoundTouchBottom);

    if (!checkWatchedVideos && turn_ads::RewardedVideoReady()) {
        EndPanels::ShowContinue(OrController(panelContinue, &PlayGameControll::panelContinue));
        return;
    }

    BackDeviceGame::status = 10;
    EndPanels::SetWin(false);
    float delay = 0;
    if (PlayGameControll* c = PlayGameControll::instane;
        c && c->placementIntersAds == PlayGameControll::PlacementIntersAds::BEFORE) {
        if (!c->isShowAd) turn_ads::ShowInterstitial();
        // With isShowAd false the interstitial is shown and the flag turns true; the next such
        // loss then skips it and turns the flag back, unless other code has changed it in between.
        c->isShowAd = !c->isShowAd;
        delay = 0.3f;
    }
    // The handle keeps later bricks out until the panel opens; from then on the panel's own active
    // state does.
    pending_ = StartRoutine(ShowEndgame(delay));
}

Routine CheckGameEndFail::ShowEndgame(float delay) {
    if (delay > 0)
        co_await WaitSeconds(delay);
    else
        co_await NextFrame();
    EndPanels::ShowEndgame(false, OrController(panelEndgame, &PlayGameControll::panelEndgame));
}

}  // namespace bv
