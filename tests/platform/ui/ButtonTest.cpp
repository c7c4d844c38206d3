#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Display.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class ButtonTest : public UIFixture {
protected:
    Button* MakeButton(std::string_view name, Transform* parent, Vector2 centre) {
        UIRect* r = UIRect::Create(name, parent, centre, {200, 100});
        r->gameObject().AddComponent<Image>();
        auto* b = r->gameObject().AddComponent<Button>();
        b->onClick.Subscribe([this, n = std::string(name)] { calls.push_back(n); });
        return b;
    }
    void Click(std::string_view name) {
        InputEvent e;
        e.kind = InputEvent::Kind::Click;
        e.target = name;
        Runtime::Get().QueueInput(e);
        Step();
    }
};

TEST_F(ButtonTest, ClickByNameRunsTheHandlerOnceWithPressFeedback) {
    Button* b = MakeButton("ButPlay", root(), {0, 0});
    MakeButton("ButOther", root(), {0, 300});
    Click("ButPlay");
    EXPECT_EQ(calls, std::vector<std::string>{"ButPlay"});
    EXPECT_FLOAT_EQ(b->transform().localScale().x, Button::kPressScale);
    Time::SetTimeScale(0);  // the feedback runs on unscaled time
    Step(8);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 1.0f);
    EXPECT_FALSE(b->pressFeedbackRunning());

    LogCapture log;
    Click("NoSuchButton");
    EXPECT_TRUE(log.Contains("INPUT: no active, clickable button named \"NoSuchButton\""));
    b->gameObject().SetActive(false);
    Click("ButPlay");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ButtonTest, PressAndReleaseOnTheButtonClicksAndKeepsTheWorldFromSeeingIt) {
    MakeButton("ButPlay", root(), {0, 0});
    Pointer(PointerPhase::Down, At(10, 10));
    EXPECT_TRUE(Input::pointerOverUI());
    Pointer(PointerPhase::Up, At(20, -10));
    EXPECT_EQ(calls, std::vector<std::string>{"ButPlay"});
    // Released off the button: no click.
    Pointer(PointerPhase::Down, At(0, 0));
    Pointer(PointerPhase::Drag, At(0, 400));
    Pointer(PointerPhase::Up, At(0, 400));
    EXPECT_EQ(calls.size(), 1u);
    // Nothing there: the world gets the touch.
    Pointer(PointerPhase::Down, At(0, -600));
    EXPECT_FALSE(Input::pointerOverUI());
}

TEST_F(ButtonTest, DisabledButtonSwallowsThePressAndWhatIsBehindGetsNothing) {
    Panel* panel = Panel::Create("panel", root(), {0, 0}, {800, 800});
    auto* area = panel->gameObject().AddComponent<PointerArea>();
    area->onPointerDown.Subscribe([this](Vector2) { calls.push_back("area"); });
    Button* b = MakeButton("ButBuy", &panel->transform(), {0, 0});
    b->interactable = false;

    Pointer(PointerPhase::Down, At(0, 0));
    EXPECT_TRUE(Input::pointerOverUI());
    Pointer(PointerPhase::Up, At(0, 0));
    Click("ButBuy");
    EXPECT_TRUE(calls.empty());
    // Beside the button the panel's area does get the press.
    Pointer(PointerPhase::Down, At(300, 300));
    Pointer(PointerPhase::Up, At(300, 300));
    EXPECT_EQ(calls, std::vector<std::string>{"area"});
}

TEST_F(ButtonTest, LaterSiblingAndHigherCanvasAreOnTop) {
    MakeButton("below", root(), {0, 0});
    MakeButton("above", root(), {50, 0});
    Pointer(PointerPhase::Down, At(20, 0));
    Pointer(PointerPhase::Up, At(20, 0));
    EXPECT_EQ(calls, std::vector<std::string>{"above"});

    auto* top = GameObject::Create("TopCanvas")->AddComponent<Canvas>();
    top->sortOrder = 5;
    MakeButton("popup", &top->transform(), {0, 0});
    Pointer(PointerPhase::Down, At(20, 0));
    Pointer(PointerPhase::Up, At(20, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"above", "popup"}));
}

TEST_F(ButtonTest, DisabledButtonDrawsGrey) {
    Button* b = MakeButton("ButGrey", root(), {0, 0});
    FrameImage img = Display::Capture();
    EXPECT_GT(img.At(270, 480).r, 0.99f);
    b->interactable = false;
    img = Display::Capture();
    const Color c = img.At(270, 480);
    EXPECT_NEAR(c.r, 200.0f / 255 * 128 / 255, 0.02f);  // grey at half alpha over black
    EXPECT_NEAR(c.r, c.b, 0.01f);
}

TEST_F(ButtonTest, ADisabledButtonGreysEverythingDrawnOnIt) {
    // A button with a badge on it, standing beside the button (not under it).
    Button* b = MakeButton("skill", root(), {0, 0});
    UIRect* badge = UIRect::Create("badge", &b->transform(), {0, 120}, {80, 40});
    badge->gameObject().AddComponent<Image>();
    auto badgeRed = [] { return Display::Capture().At(270, 480 - 60).r; };  // badge centre on screen
    auto bodyRed = [] { return Display::Capture().At(270, 480).r; };
    const float brightBadge = badgeRed(), brightBody = bodyRed();
    b->interactable = false;
    EXPECT_LT(bodyRed(), brightBody - 0.1f) << "the button itself did not grey";
    EXPECT_LT(badgeRed(), brightBadge - 0.1f) << "a badge on a disabled button stays bright";
    b->interactable = true;
    EXPECT_EQ(badgeRed(), brightBadge);
}

}  // namespace
}  // namespace bv::test
