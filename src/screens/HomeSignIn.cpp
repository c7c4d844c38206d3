/*
 * Hooks a click handler to the button at start; each press plays the button sound and activates
 * the panel object.
 */
#include "screens/HomeSignIn.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "screens/ControlSound.h"

namespace bv {

void HomeSignIn::Start() {
    if (!button) {
        Log::Warning("SIGNIN", "home sign-in button is missing; the panel cannot open");
        return;
    }
    button->onClick.Subscribe([this] { Open(); }, this);
}

void HomeSignIn::Open() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Without a panel the press is heard but opens nothing.
    if (obj) obj->SetActive(true);
}

}  // namespace bv
