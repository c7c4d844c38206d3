/*
 * Connects the button's click, at start, to a handler that plays the button sound and activates
 * the panel.
 */
#include "screens/HomeBuyBall.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "screens/ControlSound.h"

namespace bv {

void HomeBuyBall::Start() {
    if (!button) {
        Log::Warning("SHOP", "home shop button is missing; the shop cannot open");
        return;
    }
    button->onClick.Subscribe([this] { Open(); });
}

void HomeBuyBall::Open() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // With no panel set, a press only makes the sound.
    if (obj) obj->SetActive(true);
}

}  // namespace bv
