/*
 * Keeps BackDeviceStart::status at 1 from the moment the panel shows until No sets it to 0 and
 * hides the panel.
 */
#include "screens/OutGame.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "screens/BackDeviceStart.h"
#include "screens/ControlSound.h"

namespace bv {

void OutGame::OnEnable() { BackDeviceStart::status = 1; }

void OutGame::ButtonYes() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Yes leaves the panel and the status as they are.
    Runtime::Get().RequestQuit();
}

void OutGame::ButtonNo() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceStart::status = 0;
    gameObject().SetActive(false);
}

}  // namespace bv
