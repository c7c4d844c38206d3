#pragma once
// The real screens, headless: the launch scene handing over to the home
// screen, or the play screen on a shipped level, with a player's hands
// (press a button by name, press the back key) and eyes (is a panel up, what
// does a caption say).
#include <string>
#include <string_view>

#include "support/PlaySceneFixture.h"

namespace bv {
class Sprite;
}

namespace bv::test {

class ScreensFixture : public PlaySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Runs the launch scene until the home screen is up.
    void OpenHome();
    // On the home screen: presses Play and runs until the play screen started.
    PlayGameControll* PlayFromHome();
    // Opens the play screen on `level` and presses the pause button.
    PlayGameControll* OpenPaused(int level);

    // Presses the named button, then runs one frame.
    void Press(const std::string& button);
    // Presses the back key, then runs one frame.
    void Back();
    void Frames(int n) { Step(n); }
    bool Until(const std::function<bool()>& pred, int maxFrames) { return StepUntil(pred, maxFrames); }

    // Whether the named object (active or not) exists and is active in the hierarchy.
    static bool Active(std::string_view name);
    // The text of the named active Text; "<none>" when there is none.
    static std::string TextOf(std::string_view name);
    // The sprite of the named active Image.
    static const Sprite* SpriteOf(std::string_view name);
};

}  // namespace bv::test
