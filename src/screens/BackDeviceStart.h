#pragma once
// The home screen's back key: opens the quit confirmation, closes it again,
// or closes the more-apps overlay, by `status`.
#include <functional>

#include "platform/engine/Behaviour.h"

namespace bv {

class OutGame;

class BackDeviceStart : public Behaviour {
public:
    static inline int status = 0;

    // The home controller's quit button (ButtonOutGame): button cue, status 1,
    // quit confirmation shown. Wired by the scene.
    std::function<void()> startGame;
    OutGame* outGame = nullptr;

    std::string_view TypeName() const override { return "BackDeviceStart"; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Back();
};

}  // namespace bv
