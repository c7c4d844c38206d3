#pragma once
// The play screen's pause panel: the sound setting, the way to the tutorial,
// to a restart and to the home screen (each behind its own panel), and
// continue. Also holds the sound setting that both settings panels share.
#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class Image;
class Sprite;
class Text;

class SettingPause : public Behaviour {
public:
    const Sprite* soundOn = nullptr;
    const Sprite* soundOff = nullptr;
    Text* textSound = nullptr;
    Image* imgSound = nullptr;
    GameObject* panelHowtoPlay = nullptr;
    GameObject* panelBackToRetry = nullptr;
    GameObject* panelBackToMenu = nullptr;
    // The sound setting. Not stored: every launch starts with sound on.
    static inline bool sound = true;

    void ButSound();
    void ButHowtoPlay();
    void ButRetry();
    void ButtonMenu();
    // Closes the pause: the back key is the pause button again, time runs.
    void ButContinue();

    // Shows the current setting on a panel's icon and caption (either may be null).
    static void ShowSound(Image* img, Text* text, const Sprite* on, const Sprite* off);
    // The sound button of both panels: button cue first (silent when sound is
    // off), then flip the setting, the panel and the mute of every cue.
    static void ToggleSound(Image* img, Text* text, const Sprite* on, const Sprite* off);

    std::string_view TypeName() const override { return "SettingPause"; }

protected:
    void OnEnable() override;
};

}  // namespace bv
