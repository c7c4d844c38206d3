/*
 * Checks buttons from input to pixels: who receives a click or a press, how a press is shown, and
 * how a disabled button is drawn. Each button made here adds its name to calls when clicked, so
 * that list shows which handlers ran, how often and in what order. Input arrives in two ways, as a
 * click aimed at a button's name and as pointer phases at a position, and both have to agree on
 * which element is on top. Drawing is checked by reading single pixels from a captured frame.
 */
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
        // The handler keeps its own copy of the name, since the view passed in may not last until
        // the click.
        b->onClick.Subscribe([this, n = std::string(name)] { calls.push_back(n); });
        return b;
    }
    // Queues the click and runs one step so that it is handled before this returns. A source marks
    // the click as coming from a script and names its line.
    void Click(std::string_view name, std::string source = "") {
        InputEvent e;
        e.kind = InputEvent::Kind::Click;
        e.target = name;
        e.source = std::move(source);
        Runtime::Get().QueueInput(e);
        Step();
    }
};

TEST_F(ButtonTest, AClickByNameReachesOnlyAButtonAPointerAtItsCentreWouldPress) {
    MakeButton("ButUnder", root(), {0, 0});
    // A panel over the button's centre, drawn after it: it takes the press.
    UIRect* cover = UIRect::Create("Cover", root(), {50, 0}, {200, 200});
    cover->gameObject().AddComponent<Image>();
    LogCapture log;
    Click("ButUnder");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Contains("click \"ButUnder\" would not reach the button: \"Cover\" is on top of it")) << log.Text();
    EXPECT_EQ(Runtime::Get().exitCode(), 0) << "only a script's click fails the run";

    // From a script, the refused click fails the run at its line.
    Click("ButUnder", "play.jsonl:7");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Runtime::Get().exitCode(), 2);
    EXPECT_NE(Runtime::Get().exitReason().find("play.jsonl:7: click \"ButUnder\""), std::string::npos)
        << Runtime::Get().exitReason();

    // The label on the button is part of it; with the cover gone the click lands.
    cover->gameObject().SetActive(false);
    // The label lies over the centre just as the cover did, yet it is a child of the button, so it
    // does not block the click.
    UIRect* label = UIRect::Create("Label", root()->Find("ButUnder"), {0, 0}, {100, 50});
    label->gameObject().AddComponent<Image>();
    Click("ButUnder");
    EXPECT_EQ(calls, std::vector<std::string>{"ButUnder"});
}

TEST_F(ButtonTest, ClickByNameRunsTheHandlerOnceWithPressFeedback) {
    Button* b = MakeButton("ButPlay", root(), {0, 0});
    // A second button that must stay silent; its name in calls would fail the comparison below.
    MakeButton("ButOther", root(), {0, 300});
    Click("ButPlay");
    EXPECT_EQ(calls, std::vector<std::string>{"ButPlay"});
    // Click has already run one step, and the button is at its pressed size by then.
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
    // Still the one click from the start: neither the unknown name nor the inactive button added
    // another.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ButtonTest, PressAndReleaseOnTheButtonClicksAndKeepsTheWorldFromSeeingIt) {
    MakeButton("ButPlay", root(), {0, 0});
    Pointer(PointerPhase::Down, At(10, 10));
    EXPECT_TRUE(Input::pointerOverUI());
    // The release is at a different point from the press, but both lie within the button's 200 by
    // 100 area, and that is enough for a click.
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
    // The panel behind the button listens as well, so a press that fell through the disabled
    // button would show up as "area".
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
    // Both buttons cover x = 20: the first reaches from -100 to 100, the second from -50 to 150.
    // The one created later wins.
    Pointer(PointerPhase::Down, At(20, 0));
    Pointer(PointerPhase::Up, At(20, 0));
    EXPECT_EQ(calls, std::vector<std::string>{"above"});

    auto* top = GameObject::Create("TopCanvas")->AddComponent<Canvas>();
    // The popup also covers x = 20, so the order of the canvases decides between it and "above".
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
    // 200 / 255 is 0.784 and 128 / 255 is 0.502, which makes about 0.394.
    EXPECT_NEAR(c.r, 200.0f / 255 * 128 / 255, 0.02f);  // grey at half alpha over black
    EXPECT_NEAR(c.r, c.b, 0.01f);
}

TEST_F(ButtonTest, ADisabledButtonGreysEverythingDrawnOnIt) {
    // A button with a badge on it, standing beside the button (not under it).
    Button* b = MakeButton("skill", root(), {0, 0});
    // The badge spans y from 100 to 140 while the button ends at 50, so the two share no pixels
    // and each can be sampled alone.
    UIRect* badge = UIRect::Create("badge", &b->transform(), {0, 120}, {80, 40});
    badge->gameObject().AddComponent<Image>();
    // The frame is drawn at half the layout's scale with y growing downwards, so 120 units up
    // become 60 pixels subtracted. Each call captures a new frame and so sees the present state.
    auto badgeRed = [] { return Display::Capture().At(270, 480 - 60).r; };  // badge centre on screen
    auto bodyRed = [] { return Display::Capture().At(270, 480).r; };
    const float brightBadge = badgeRed(), brightBody = bodyRed();
    b->interactable = false;
    EXPECT_LT(bodyRed(), brightBody - 0.1f) << "the button itself did not grey";
    EXPECT_LT(badgeRed(), brightBadge - 0.1f) << "a badge on a disabled button stays bright";
    b->interactable = true;
    // Exact equality, as enabling the button again must leave no trace of the grey.
    EXPECT_EQ(badgeRed(), brightBadge);
}

}  // namespace
}  // namespace bv::test
