/*
 * Sends the home screen's back key to the quit button, the quit confirmation or the overlay hook
 * shared with BackDeviceGame, using a `status` separate from the play screen's.
 */
#include "screens/BackDeviceStart.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "screens/BackDeviceGame.h"
#include "screens/OutGame.h"

namespace bv {

void BackDeviceStart::Awake() { status = 0; }

void BackDeviceStart::Update() {
    if (Input::GetBackKeyDown()) Back();
}

void BackDeviceStart::Back() {
    switch (status) {
        case 0:
            if (startGame)
                startGame();
            else
                Log::Warning("INPUT", "home back key: no quit button wired; ignored");
            break;
        case 1:
            if (outGame)
                outGame->ButtonNo();
            else
                Log::Warning("INPUT", "home back key: no quit confirmation wired; ignored");
            break;
        case 2:
            BackDeviceGame::HideMoreApps();
            // The quit confirmation may still be showing once the overlay is hidden, so the status
            // follows what is active: 1 if it is, 0 if it is not or none is wired.
            status = outGame && outGame->gameObject().activeInHierarchy() ? 1 : 0;
            break;
        default:
            break;
    }
}

}  // namespace bv
