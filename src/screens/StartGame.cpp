/*
 * Prepares the home screen and answers its buttons. Awake copies the unlocked level and the
 * shipped level count into SelectLevel's static fields. The button handlers play their cue first,
 * then act; the quit and more-games handlers also set BackDeviceStart::status, to 1 and 2. When
 * the device cannot open an address, the handler logs a warning and shows the player a notice.
 */
#include "screens/StartGame.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Screen.h"
#include "platform/services/Device.h"
#include "profile/StoredProgress.h"
#include "platform/ui/RecyclingScrollList.h"
#include "screens/BackDeviceStart.h"
#include "screens/ControlSound.h"
#include "screens/LevelCount.h"
#include "screens/NoticeLine.h"
#include "screens/SelectLevel.h"
#include "services/OM_AdManager.h"

namespace bv {

void StartGame::Awake() {
    Screen::SetResolution(1080, 1920, true);
    if (panelLoading) panelLoading->SetActive(false);
    SelectLevel::levelUnlock = progress::UnlockedLevel(0);
    SelectLevel::levelCount = ShippedLevelCount();
}

void StartGame::ButtonOutGame() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceStart::status = 1;
    if (panelOutGame) panelOutGame->SetActive(true);
}

void StartGame::ButtonShop() { ControlSound::Play(&ControlSound::PlaySoundButton); }

void StartGame::ButtonBall() { ControlSound::Play(&ControlSound::PlaySoundButton); }

void StartGame::ButtonClassic() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Calling an empty std::function throws std::bad_function_call, so the button only plays its
    // cue until a mode is set.
    if (classicMode) classicMode();
}

void StartGame::ButtonMoreGame() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceStart::status = 2;
    if (!Device::OpenURL(urlMoregame)) {
        Log::Warning("HOME", "more games: could not open \"" + urlMoregame + "\"");
        NoticeLine::Show("No web browser found to open the games page");
    }
}

void StartGame::ButtonRate() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    const std::string link = OM_AdManager::GetRateLink();
    if (!Device::OpenURL(link)) {
        Log::Warning("HOME", "rate: could not open \"" + link + "\"");
        NoticeLine::Show("No web browser or store found to rate the game");
    }
}

// The division is whole-number: level 23 gives 23 / 5 - 1 = 3 rows down, level 7 gives 0, and
// levels below 5 give -1, a position one row above the start that the list has to pull back.
float StartGame::MoveLevelPlayingPosition(int b, float rowHeight) { return rowHeight * static_cast<float>(b / 5 - 1); }

void StartGame::MoveLevelPlaying() {
    if (!levelList) return;
    levelList->SetContentPosition(MoveLevelPlayingPosition(progress::UnlockedLevel(0), levelList->rowHeight));
}

}  // namespace bv
