/*
 * Runs the pause panel's buttons and owns the sound flag. ShowSound() and ToggleSound() are static
 * and take the widgets as arguments, so another panel can pass its own and still share the flag.
 * ButContinue() resets the back key status and the time scale, then hides the panel's own object.
 */
#include "screens/SettingPause.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

void Paint(Image* img, Text* text, bool on, const Sprite* onSprite, const Sprite* offSprite) {
    if (img) img->sprite = on ? onSprite : offSprite;
    if (text) text->text = on ? "Sound On" : "Sound Off";
}

}  // namespace

void SettingPause::ShowSound(Image* img, Text* text, const Sprite* on, const Sprite* off) {
    Paint(img, text, sound, on, off);
}

void SettingPause::ToggleSound(Image* img, Text* text, const Sprite* on, const Sprite* off) {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (!sound) {
        // Paint() gets the new value as an argument because `sound` itself changes at the end of
        // the branch, after the cue call.
        Paint(img, text, true, on, off);
        ControlSound::Play(&ControlSound::OnSound);
        sound = true;
    } else {
        Paint(img, text, false, on, off);
        ControlSound::Play(&ControlSound::OffSound);
        sound = false;
    }
}

// Repaints on enable, since the flag may have been flipped through the other panel in the
// meantime.
void SettingPause::OnEnable() { ShowSound(imgSound, textSound, soundOn, soundOff); }

void SettingPause::ButSound() { ToggleSound(imgSound, textSound, soundOn, soundOff); }

void SettingPause::ButHowtoPlay() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    Show(panelHowtoPlay, true);
}

void SettingPause::ButRetry() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    Show(panelBackToRetry, true);
}

void SettingPause::ButtonMenu() { Show(panelBackToMenu, true); }

void SettingPause::ButContinue() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceGame::status = 0;
    Time::SetTimeScale(1);
    gameObject().SetActive(false);
}

}  // namespace bv
