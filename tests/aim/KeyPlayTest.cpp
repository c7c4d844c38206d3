// Playing with keys only and with a game controller only, fed as SDL's own
// events: turn the aim (the preview follows), fire, recall, pause, and press
// a panel button through the focus ring.
#include <gtest/gtest.h>

#include <SDL.h>

#include "aim/KeyAim.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SdlInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/UISystem.h"
#include "support/PlaySceneFixture.h"
#include "support/SdlEvents.h"

namespace bv::test {
namespace {

SDL_Event PadAxis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = value;
    return e;
}

class KeyPlayTest : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        // Two rows of strong bricks high up: a volley never clears them.
        std::string codes, numbers;
        for (int i = 0; i < 81; ++i) {
            const bool brick = i / 9 < 2;  // the text lists the top row first
            codes += std::string(i ? "," : "") + (brick ? "1" : "0");
            numbers += std::string(i ? "," : "") + (brick ? "500" : "0");
        }
        WriteLevel(1, codes + ".\n" + numbers);
        WriteBallStarting("10");
        c = OpenPlay(1);
        ASSERT_NE(c, nullptr);
        aim = c->gameObject().GetComponent<KeyAim>();
        ASSERT_NE(aim, nullptr);
    }
    void TearDown() override {
        sdl_input::CloseControllers();
        PlaySceneFixture::TearDown();
    }
    void Send(const SDL_Event& e) { ASSERT_TRUE(sdl_input::Queue(e)) << "event type " << e.type; }
    void Tap(SDL_Scancode sc) {
        Send(KeyEvent(sc, true));
        Step();
        Send(KeyEvent(sc, false));
        Step();
    }
    void TapPad(SDL_GameControllerButton b) {
        Send(PadButtonEvent(b, true));
        Step();
        Send(PadButtonEvent(b, false));
        Step();
    }
    bool PreviewShown() const { return c->lineRenderer1 && c->lineRenderer1->gameObject().activeSelf(); }
    static bool Showing(GameObject* go) { return go && go->activeInHierarchy(); }
    std::string Focused() const {
        Button* b = UISystem::Get().focused();
        return b ? b->gameObject().name() : "";
    }

    PlayGameControll* c = nullptr;
    KeyAim* aim = nullptr;
};

TEST_F(KeyPlayTest, AKeyboardOnlySession) {
    // Hold Left: the aim turns left and the preview follows it.
    Send(KeyEvent(SDL_SCANCODE_LEFT, true));
    Step(30);
    Send(KeyEvent(SDL_SCANCODE_LEFT, false));
    Step();
    EXPECT_GT(aim->angle, 110.0f);
    EXPECT_TRUE(c->down) << "the aim is held like a finger on the pad";
    EXPECT_TRUE(PreviewShown());
    EXPECT_LT(c->direction.x, -0.3f);
    const float held = aim->angle;
    Step(20);
    EXPECT_EQ(aim->angle, held) << "a released key turns no further";
    // A key held while the window loses the focus is let go with it.
    Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
    Step(5);
    InputEvent away;
    away.kind = InputEvent::Kind::Focus;
    away.flag = false;
    Runtime::Get().QueueInput(away);
    Step();
    const float atFocusLoss = aim->angle;
    EXPECT_LT(atFocusLoss, held);
    Step(20);
    EXPECT_EQ(aim->angle, atFocusLoss) << "no release arrives for a key let go elsewhere";

    // Space fires along the aim.
    Tap(SDL_SCANCODE_SPACE);
    EXPECT_FALSE(c->endTurn);
    EXPECT_FALSE(PreviewShown());
    ASSERT_TRUE(StepUntil([&] { return c->ballShooted >= 3; }, 120));

    // R recalls the volley; the turn ends and the board advances.
    Tap(SDL_SCANCODE_R);
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 900)) << "the recalled volley ended the turn";

    // Escape pauses; the panel's buttons take the keys now, not the aim.
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(Showing(c->panelPause));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Tap(SDL_SCANCODE_TAB);
    EXPECT_NE(Focused(), "") << "the first key shows the focus ring";
    const float angleBefore = aim->angle;
    for (int i = 0; i < 8 && Focused() != "ButContinue"; ++i) Tap(SDL_SCANCODE_TAB);
    ASSERT_EQ(Focused(), "ButContinue");
    EXPECT_EQ(aim->angle, angleBefore);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(Showing(c->panelPause));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(c->endTurn);

    // Back in play the arrows aim again, and Enter fires the aimed volley.
    Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
    Step(40);
    Send(KeyEvent(SDL_SCANCODE_RIGHT, false));
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(c->endTurn);
    EXPECT_GT(c->direction.x, 0.0f);
}

TEST_F(KeyPlayTest, AGamepadThroughSdlControllerEvents) {
    // A light push inside the dead zone does nothing.
    Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 5000));
    Step(20);
    EXPECT_EQ(Input::aimAxis(), 0.0f);
    EXPECT_EQ(aim->angle, 90.0f);
    EXPECT_FALSE(PreviewShown());
    // Stick right: the aim turns right with the preview.
    Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    Step(25);
    Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0));
    Step();
    EXPECT_LT(aim->angle, 70.0f);
    EXPECT_TRUE(PreviewShown());
    EXPECT_GT(c->direction.x, 0.3f);
    // A fires, X recalls.
    TapPad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(c->endTurn);
    ASSERT_TRUE(StepUntil([&] { return c->ballShooted >= 3; }, 120));
    TapPad(SDL_CONTROLLER_BUTTON_X);
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 900));
    // Back is the back key: the pause panel; the d-pad moves the focus and A presses.
    TapPad(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(Showing(c->panelPause));
    TapPad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const std::string first = Focused();
    EXPECT_NE(first, "");
    TapPad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(Focused(), first) << "down moves to the next button below";
    // B closes the pause panel as the back key does.
    TapPad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(Showing(c->panelPause));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace bv::test
