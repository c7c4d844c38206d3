#pragma once
// The home screen's settings panel: shows and toggles the sound setting.
#include "platform/engine/Behaviour.h"

namespace bv {

class Image;
class Sprite;
class Text;

class SettingStart : public Behaviour {
public:
    Image* imgSound = nullptr;
    Text* textSound = nullptr;
    const Sprite* soundOn = nullptr;
    const Sprite* soundOff = nullptr;

    void ButtonSound();
    // Closes the panel (no cue).
    void ButtonClose();

    std::string_view TypeName() const override { return "SettingStart"; }

protected:
    void OnEnable() override;
};

}  // namespace bv
