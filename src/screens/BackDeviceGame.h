#pragma once
// The play screen's back key. Each panel sets `status` when it opens; the back
// key acts on the current number: pause, close the more-apps overlay, close
// the pause, press the end or continue panel's close button, answer a
// confirmation no, or close the tutorial. 10 (and anything outside 0..7)
// means the back key does nothing.
#include <functional>

#include "platform/engine/Behaviour.h"

namespace bv {

class BackToMenu;
class BackToRetry;
class ControlContinue;
class ControlEndgame;
class HowtoPlayGame;
class PlayGameControll;
class SettingPause;

class BackDeviceGame : public Behaviour {
public:
    static inline int status = 0;
    // Hides the more-apps overlay; set by the overlay's controller while it
    // lives (both screens' back keys use it). Empty: there is no overlay.
    static inline std::function<void()> hideSmartMoreApp;

    PlayGameControll* gameControll = nullptr;
    SettingPause* settingPause = nullptr;
    ControlEndgame* controlEndgame = nullptr;
    ControlContinue* controlContinue = nullptr;
    BackToMenu* backToMenu = nullptr;
    BackToRetry* backToRetry = nullptr;
    HowtoPlayGame* howToPlay = nullptr;

    // Hides the more-apps overlay through the hook, if there is one.
    static void HideMoreApps();

    std::string_view TypeName() const override { return "BackDeviceGame"; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Back();
};

}  // namespace bv
