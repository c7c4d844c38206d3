/*
 * Sends a back key press to the panel selected by the shared `status` number, through the same
 * method that panel offers for closing or declining. Panels write the number themselves:
 * BackToMenu sets 6 when enabled and 2 when its no button returns to the pause.
 */
#include "screens/BackDeviceGame.h"

#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "screens/BackToMenu.h"
#include "screens/BackToRetry.h"
#include "screens/HowtoPlayGame.h"
#include "screens/SettingPause.h"
#include "turn/ControlContinue.h"
#include "turn/ControlEndgame.h"

namespace bv {
namespace {

// A status whose panel the scene did not wire: the key is dropped, not the game.
bool Wired(const void* target, int status) {
    // Taking `const void*` lets one check serve the unrelated panel types.
    if (target) return true;
    Log::Warning("INPUT", "back key at status " + std::to_string(status) + ": its panel is not wired; ignored");
    return false;
}

}  // namespace

void BackDeviceGame::HideMoreApps() {
    if (hideSmartMoreApp)
        hideSmartMoreApp();
    else
        Log::Debug("INPUT", "back key: no more-apps overlay to hide");
}

// `status` is static and outlives the scene. BackToMenu::ButtonYes leaves it at 6, so without this
// reset the next level's first back press would go to a closed confirmation.
void BackDeviceGame::Awake() { status = 0; }

void BackDeviceGame::Update() {
    if (Input::GetBackKeyDown()) Back();
}

void BackDeviceGame::Back() {
    switch (status) {
        case 0:
            if (Wired(gameControll, status)) gameControll->ButtonPause();
            break;
        case 1:
            HideMoreApps();
            // Reset even when no overlay hook is set, so the next press pauses.
            status = 0;
            break;
        case 2:
            if (Wired(settingPause, status)) settingPause->ButContinue();
            break;
        case 3:
            if (Wired(controlEndgame, status)) controlEndgame->ButtonClose();
            break;
        case 4:
            if (Wired(controlContinue, status)) controlContinue->ButtonClose();
            break;
        case 5:
            if (Wired(backToRetry, status)) backToRetry->ButNo();
            break;
        case 6:
            if (Wired(backToMenu, status)) backToMenu->ButtonNo();
            break;
        case 7:
            if (Wired(howToPlay, status)) howToPlay->ButClose();
            break;
        default:  // 10: a level end is being decided, or a continue video runs
            break;
    }
}

}  // namespace bv
