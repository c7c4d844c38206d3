#include "screens/BackToRetry.h"

#include <string>

#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "services/OM_AdManager.h"

namespace bv {

void BackToRetry::OnEnable() { BackDeviceGame::status = 5; }

void BackToRetry::ButYes() {
    Time::SetTimeScale(1);
    OM_AdManager::ShowIntertitial();
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (PoolerManager* pools = PoolerManager::Instance) pools->ResetBoard();
    const int level = PlayGameControll::levelPlaying;
    if (!PlayGameControll::ResetBallsFor(level))
        Log::Warning("LEVEL", "restart of level " + std::to_string(level) +
                                  ": no starting-ball entry; the ball count is kept");
    if (PlayGameControll* c = PlayGameControll::instane) c->StartPlay();
    BackDeviceGame::status = 0;
    if (panelPause) panelPause->SetActive(false);
    // The confirmation sits beside the pause panel, not inside it: close it too
    // so it does not stay over the new level.
    gameObject().SetActive(false);
}

void BackToRetry::ButNo() {
    BackDeviceGame::status = 2;
    gameObject().SetActive(false);
}

}  // namespace bv
