#pragma once
// The out-of-moves panel: a countdown during which a rewarded video pushes the
// board back and play goes on; declining or running out opens the lost form.
#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class Image;
class Text;

class ControlContinue : public Behaviour {
public:
    GameObject* panelEndgame = nullptr;
    float timeBuyRubyStart = 5.0f;
    Image* imgTimeRun = nullptr;
    // Whole seconds left, beside the fill (scene data; may be null).
    Text* txtTimeLeft = nullptr;
    GameObject* boomContinue = nullptr;
    float timeBuyRuby = 0;

    void ButtonContinue();
    void ButtonClose();
    Routine ShowEndGame();

    std::string_view TypeName() const override { return "ControlContinue"; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    bool counting_ = false;
    int secondsShown_ = -1;
    void ShowSecondsLeft();
};

}  // namespace bv
