#include "screens/BackToMenu.h"

#include "actors/PoolerManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "services/OM_AdManager.h"

namespace bv {

void BackToMenu::OnEnable() { BackDeviceGame::status = 6; }

void BackToMenu::ButtonYes() {
    Time::SetTimeScale(1);
    OM_AdManager::ShowIntertitial();
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // The board root outlives the screen; a level left after the board moved
    // down must not place the next play screen's rows lower.
    if (PoolerManager* pools = PoolerManager::Instance) pools->ResetBoard();
    SceneManager::LoadScene(scenes::kHome);
}

void BackToMenu::ButtonNo() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceGame::status = 2;
    gameObject().SetActive(false);
}

}  // namespace bv
