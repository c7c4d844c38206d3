/*
 * Forwards the home panel's repaint and sound button to SettingPause with its own widgets, so it
 * needs no flag of its own.
 */
#include "screens/SettingStart.h"

#include "platform/engine/GameObject.h"
#include "screens/SettingPause.h"

namespace bv {

void SettingStart::OnEnable() { SettingPause::ShowSound(imgSound, textSound, soundOn, soundOff); }

void SettingStart::ButtonSound() { SettingPause::ToggleSound(imgSound, textSound, soundOn, soundOff); }

void SettingStart::ButtonClose() { gameObject().SetActive(false); }

}  // namespace bv
