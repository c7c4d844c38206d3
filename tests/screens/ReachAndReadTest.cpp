// Every screen reachable and readable: the buttons Tab reaches on each screen
// and in which order; on the home screen no two buttons' touch areas overlap
// at any phone or window shape; every button's label stands out from its
// button in the rendered frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Display.h"
#include "platform/render/Screen.h"
#include "platform/services/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "profile/AppInitInfo.h"
#include "screens/NoticeLine.h"
#include "screens/ScreensFixture.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"
#include "support/Contrast.h"

namespace bv::test {
namespace {

class ReachAndRead : public ScreensFixture {
public:
    void TearDown() override {
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }
    void Key(NavKey key) {
        InputEvent e;
        e.kind = InputEvent::Kind::Nav;
        e.nav = key;
        e.phase = PointerPhase::Down;
        Runtime::Get().QueueInput(e);
        Step();
        e.phase = PointerPhase::Up;
        Runtime::Get().QueueInput(e);
        Step();
    }
    static std::string Focused() {
        const Button* b = UISystem::Get().focused();
        return b ? b->gameObject().name() : "";
    }
    // The buttons Tab reaches from the first key on, in order, once round.
    std::vector<std::string> TabCycle() {
        std::vector<std::string> seen;
        Key(NavKey::Next);
        for (int i = 0; i < 60; ++i) {
            const std::string now = Focused();
            if (now.empty() || (!seen.empty() && now == seen.front())) break;
            seen.push_back(now);
            Key(NavKey::Next);
        }
        return seen;
    }
    // A player who has reached level 3.
    void OpenHomeAt(int reached) {
        PlayerPrefs::Instance().SetInt("b", reached);
        OpenHome();
    }
};

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Screen -> the buttons Tab reaches, in order. One line to add a button.
struct FocusCase {
    const char* screen;
    std::function<void(ReachAndRead&)> open;
    std::vector<std::string> order;
};

// Every screen the tests visit, with how to open it and its Tab order.
std::vector<FocusCase> Screens() {
    const std::vector<std::string> pause = {"ButSound",           "ButHowtoPlay",       "OptionColourBlind",
                                            "OptionLargeNumbers", "OptionReducedMotion", "ButRetry",
                                            "ButtonMenu",         "ButContinue"};
    std::vector<std::string> shop = {"ButtonCloseShop"};
    for (int i = 1; i <= 15; ++i) shop.push_back("BuyBall" + std::to_string(i));
    return {
        {"home", [](ReachAndRead& t) { t.OpenHomeAt(3); },
         {"ButtonOutGame", "ButtonSetting", "Level1", "Level2", "Level3", "ButtonPlay", "ButtonHomeShop", "HomeSignIn",
          "ButtonClassic", "ButtonMoreGame", "ButtonRate"}},
        {"home settings",
         [](ReachAndRead& t) {
             t.OpenHomeAt(3);
             t.Press("ButtonSetting");
         },
         {"ButtonSound", "OptionColourBlind", "OptionLargeNumbers", "OptionReducedMotion", "ButtonTransfer",
          "ButtonRestore", "ButtonCloseSetting"}},
        {"quit confirmation",
         [](ReachAndRead& t) {
             t.OpenHomeAt(3);
             t.Press("ButtonOutGame");
         },
         {"OutGameNo", "OutGameYes"}},
        {"home shop",
         [](ReachAndRead& t) {
             t.OpenHomeAt(3);
             t.Press("ButtonHomeShop");
         },
         shop},
        {"daily sign-in",
         [](ReachAndRead& t) {
             t.OpenHomeAt(3);
             t.Press("HomeSignIn");
         },
         {"SignInClose", "SignInGet"}},
        {"play", [](ReachAndRead& t) { t.OpenPlay(1); }, {}},
        {"pause", [](ReachAndRead& t) { t.OpenPaused(1); }, pause},
        {"how to play",
         [](ReachAndRead& t) {
             t.OpenPaused(1);
             t.Press("ButHowtoPlay");
         },
         {"ButClose", "ButNext"}},
        {"restart confirmation",
         [](ReachAndRead& t) {
             t.OpenPaused(1);
             t.Press("ButRetry");
         },
         {"RetryNo", "RetryYes"}},
        {"leave confirmation",
         [](ReachAndRead& t) {
             t.OpenPaused(1);
             t.Press("ButtonMenu");
         },
         {"MenuNo", "MenuYes"}},
        {"level cleared",
         [](ReachAndRead& t) {
             t.OpenPlay(1);
             EndPanels::ShowEndgame(true);
             t.Frames(2);
         },
         {"ButtonClose", "ButtonNext"}},  // the video offer joins once a video is ready
        {"continue offer",
         [](ReachAndRead& t) {
             t.OpenPlay(1);
             EndPanels::ShowContinue();
             t.Frames(2);
         },
         {"ButtonContinue", "ButtonCloseContinue"}},
        {"rating",
         [](ReachAndRead& t) {
             PlayGameControll* c = t.OpenPlay(1);
             c->panelGrade->SetActive(true);
             t.Frames(2);
         },
         {"ButtonRate", "ButtonCloseStar"}},
        {"play shop",
         [](ReachAndRead& t) {
             t.OpenPlay(1);
             t.Press("ButtonShop");
         },
         shop},
    };
}

TEST_F(ReachAndRead, TabReachesEveryButtonOfEveryScreenInReadingOrder) {
    for (const FocusCase& k : Screens()) {
        SCOPED_TRACE(k.screen);
        TearDown();
        SetUp();
        k.open(*this);
        const std::vector<std::string> got = TabCycle();
        EXPECT_EQ(got, k.order) << "Tab reached: " << Join(got);
        // Shift+Tab goes round the other way.
        if (got.size() >= 2) {
            Key(NavKey::Previous);
            EXPECT_EQ(Focused(), got.back());
        }
    }
}

TEST_F(ReachAndRead, AButtonThatOpensAPanelHandsTheRingToThatPanel) {
    struct Case {
        const char* press;
        std::string ringAfter;
    };
    for (const Case& k : {Case{"ButHowtoPlay", "ButClose"}, Case{"ButtonMenu", "MenuNo"}, Case{"ButRetry", "RetryNo"}}) {
        SCOPED_TRACE(k.press);
        TearDown();
        SetUp();
        OpenPaused(1);
        Key(NavKey::Next);
        for (int i = 0; i < 12 && Focused() != k.press; ++i) Key(NavKey::Next);
        ASSERT_EQ(Focused(), k.press);
        Key(NavKey::Select);
        // The covered button keeps no ring: the panel on top has it.
        EXPECT_EQ(Focused(), k.ringAfter);
        const std::vector<Button*> reach = UISystem::Get().FocusScope();
        EXPECT_EQ(std::count_if(reach.begin(), reach.end(),
                                [&](const Button* b) { return b->gameObject().name() == k.press; }),
                  0);
    }
}

// The ring around the newest level (which glows yellow behind its button)
// and around a button on a panel shows a whole band at least 3:1 against
// what it covers, on every side, in the rendered frame.
TEST_F(ReachAndRead, TheFocusRingShowsOnTheGlowAndOnAPanel) {
    struct Case {
        const char* screen;
        std::function<void(ReachAndRead&)> open;
        std::string button;
    };
    const Case cases[] = {
        {"home", [](ReachAndRead& t) { t.OpenHomeAt(3); }, "Level3"},
        {"pause", [](ReachAndRead& t) { t.OpenPaused(1); }, "ButContinue"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.screen);
        TearDown();
        SetUp();
        ASSERT_TRUE(Display::Open(DisplayConfig{}));
        k.open(*this);
        Frames(30);
        const FrameImage plain = Display::Capture();
        Key(NavKey::Next);
        for (int i = 0; i < 20 && Focused() != k.button; ++i) Key(NavKey::Next);
        ASSERT_EQ(Focused(), k.button);
        const FrameImage ringed = Display::Capture();
        const Button* b = UISystem::Get().focused();
        const UIRect* r = b->gameObject().GetComponent<UIRect>();
        const UIBox box = r->Box();
        const Canvas& canvas = *r->canvas();
        const float reach = UISystem::kFocusRingWidth + 2 * UISystem::kFocusRingEdge;
        // One sample line across the ring on each side, at the side's middle.
        struct Side {
            Vector2 from, step;
        };
        const Vector2 h = box.size * 0.5f;
        const Side sides[] = {{{box.centre.x, box.centre.y + h.y}, {0, 1}},
                              {{box.centre.x, box.centre.y - h.y}, {0, -1}},
                              {{box.centre.x - h.x, box.centre.y}, {-1, 0}},
                              {{box.centre.x + h.x, box.centre.y}, {1, 0}}};
        for (const Side& side : sides) {
            // A solid band of the ring, not a sliver at its edge: the longest
            // run across it that stands 3:1 is at least 3.5 reference pixels.
            float run = 0, longest = 0;
            for (float d = 0.5f; d < reach; d += 0.5f) {
                const Vector2 p = canvas.CanvasToScreen(side.from + side.step * d);
                const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
                run = Contrast(ringed.At(x, y), plain.At(x, y)) >= 3.0f ? run + 0.5f : 0;
                longest = std::max(longest, run);
            }
            EXPECT_GE(longest, 3.5f) << "side " << side.step.x << "," << side.step.y;
        }
        Display::Close();
    }
}

// A panel that opens by itself (the end of a level) shows no ring, even for
// a player who used the keys on the pause panel before: a key meant for the
// board presses nothing there; the next key shows the ring.
TEST_F(ReachAndRead, APanelThatOpensByItselfWaitsForAKeyBeforeItHasARing) {
    OpenPaused(1);
    Key(NavKey::Next);
    for (int i = 0; i < 12 && Focused() != "ButContinue"; ++i) Key(NavKey::Next);
    ASSERT_EQ(Focused(), "ButContinue");
    Key(NavKey::Select);  // back to the board: no ring there
    EXPECT_EQ(Focused(), "");
    EndPanels::ShowEndgame(true);
    ASSERT_TRUE(Until([] { return Active("panelEndgame") && Active("ButtonClose"); }, 600));
    Frames(2);
    EXPECT_EQ(Focused(), "");
    Key(NavKey::Select);
    EXPECT_EQ(Focused(), "ButtonClose") << "the first key shows the ring and presses nothing";
    EXPECT_TRUE(Active("panelEndgame"));
}

// A button's touch area in screen pixels: its box, cut by the masks above it.
struct Area {
    std::string name;
    float left, top, right, bottom;
    bool Overlaps(const Area& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Every button of the home screen's own canvas, locked level buttons too
// (a disabled button still takes the touch it swallows).
std::vector<Area> HomeTouchAreas() {
    std::vector<Area> out;
    for (const auto& go : Runtime::Get().objects()) {
        Button* b = go->GetComponent<Button>();
        if (!b || !b->isActiveAndEnabled()) continue;
        const UIRect* r = b->gameObject().GetComponent<UIRect>();
        const Canvas* canvas = r ? r->canvas() : nullptr;
        if (!canvas || canvas->gameObject().name() != "HomeCanvas") continue;
        UIBox box = r->Box();
        float l = box.centre.x - box.size.x / 2, rt = box.centre.x + box.size.x / 2;
        float bot = box.centre.y - box.size.y / 2, tp = box.centre.y + box.size.y / 2;
        for (const Transform* t = b->transform().parent(); t; t = t->parent()) {
            if (!t->gameObject().GetComponent<RectMask>()) continue;
            const UIBox m = t->gameObject().GetComponent<UIRect>()->Box();
            l = std::max(l, m.centre.x - m.size.x / 2);
            rt = std::min(rt, m.centre.x + m.size.x / 2);
            bot = std::max(bot, m.centre.y - m.size.y / 2);
            tp = std::min(tp, m.centre.y + m.size.y / 2);
        }
        if (rt <= l || tp <= bot) continue;
        const Vector2 a = canvas->CanvasToScreen({l, tp}), z = canvas->CanvasToScreen({rt, bot});
        out.push_back({b->gameObject().name(), a.x, a.y, z.x, z.y});
    }
    return out;
}

TEST_F(ReachAndRead, NoTwoHomeButtonsShareATouchOnAnyShape) {
    struct Shape {
        int w, h;
    };
    for (const Shape& shape : {Shape{540, 960}, Shape{1080, 2340}, Shape{1280, 720}}) {
        SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
        TearDown();
        SetUp();
        // The feedback button shows only with the maker's service set.
        ASSERT_TRUE(Settings::Instance().LoadText(R"({"webService": {"host": "127.0.0.1:9"}})", "test"));
        int lw = 0, lh = 0;
        Display::FitLogical(shape.w, shape.h, lw, lh);
        Screen::SetLogicalSize(lw, lh);
        OpenHomeAt(12);
        const std::vector<Area> areas = HomeTouchAreas();
        ASSERT_TRUE(std::any_of(areas.begin(), areas.end(), [](const Area& a) { return a.name == "ButtonFeedback"; }));
        ASSERT_GE(areas.size(), 15u);
        for (size_t i = 0; i < areas.size(); ++i) {
            const Area& a = areas[i];
            EXPECT_GE(a.left, -0.5f) << a.name;
            EXPECT_LE(a.right, lw + 0.5f) << a.name;
            EXPECT_GE(a.top, -0.5f) << a.name;
            EXPECT_LE(a.bottom, lh + 0.5f) << a.name;
            for (size_t j = i + 1; j < areas.size(); ++j)
                EXPECT_FALSE(a.Overlaps(areas[j])) << a.name << " and " << areas[j].name;
        }
    }
}

// The line that says why a press did nothing visible stays clear of every
// button still in reach, on every shape: the shop's notices about a price
// sat over the shop's last row of prices.
TEST_F(ReachAndRead, ANoticeCoversNoButtonInReachOnAnyShape) {
    struct Case {
        int w, h;
        int bricks;
        std::string notice;  // how the line starts
    };
    const Case cases[] = {
        {540, 960, 1250, "Press again"}, {1080, 2340, 1250, "Press again"}, {1280, 720, 1250, "Press again"},
        {540, 960, 100, "Need "},        {1080, 2340, 100, "Need "},        {1280, 720, 100, "Need "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + ", " + std::to_string(k.bricks) + " bricks");
        TearDown();
        SetUp();
        int lw = 0, lh = 0;
        Display::FitLogical(k.w, k.h, lw, lh);
        Screen::SetLogicalSize(lw, lh);
        OpenHomeAt(12);
        AppInitInfo::bricks = k.bricks;
        Press("ButtonHomeShop");
        Frames(30);
        Press("BuyBall15");  // the dearest, in the shop's last row
        ASSERT_EQ(NoticeLine::Current().rfind(k.notice, 0), 0u) << NoticeLine::Current();
        GameObject* strip = GameObject::Find("noticeStrip");
        ASSERT_NE(strip, nullptr);
        const UIRect* sr = strip->GetComponent<UIRect>();
        const UIBox sb = sr->Box();
        const Vector2 sa = sr->canvas()->CanvasToScreen({sb.centre.x - sb.size.x / 2, sb.centre.y + sb.size.y / 2});
        const Vector2 sz = sr->canvas()->CanvasToScreen({sb.centre.x + sb.size.x / 2, sb.centre.y - sb.size.y / 2});
        const Area line{"notice", sa.x, sa.y, sz.x, sz.y};
        EXPECT_GE(line.top, 0.0f);
        EXPECT_LE(line.bottom, lh + 0.5f);
        const std::vector<Button*> reach = UISystem::Get().FocusScope();
        ASSERT_GE(reach.size(), 16u) << "the shop's close button and its fifteen balls";
        for (const Button* b : reach) {
            const UIRect* r = b->gameObject().GetComponent<UIRect>();
            const UIBox box = r->Box();
            const Vector2 a = r->canvas()->CanvasToScreen({box.centre.x - box.size.x / 2, box.centre.y + box.size.y / 2});
            const Vector2 z = r->canvas()->CanvasToScreen({box.centre.x + box.size.x / 2, box.centre.y - box.size.y / 2});
            EXPECT_FALSE(line.Overlaps({b->gameObject().name(), a.x, a.y, z.x, z.y})) << b->gameObject().name();
        }
    }
}

struct LabelMeasure {
    int corePixels = 0;
    float median = 0;
    float belowShare = 0;
};

// The four frames a screen's labels are measured on: as shown, without the
// labels, and the labels in black and in white (where the two differ most, a
// label covers the pixel fully). Labels never overlap, so one set serves all.
struct LabelFrames {
    FrameImage shown, under, black, white;
};

LabelFrames CaptureLabels(const std::vector<Text*>& labels) {
    LabelFrames f;
    std::vector<Color> inks;
    for (Text* t : labels) inks.push_back(t->color);
    f.shown = Display::Capture();
    for (Text* t : labels) t->SetEnabled(false);
    f.under = Display::Capture();
    for (Text* t : labels) {
        t->SetEnabled(true);
        t->color = Color::Black();
    }
    f.black = Display::Capture();
    for (Text* t : labels) t->color = Color::White();
    f.white = Display::Capture();
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->color = inks[i];
    return f;
}

LabelMeasure MeasureLabel(const LabelFrames& f, const Text& t, float needed, const Canvas& canvas) {
    // Only the label's own rectangle is read.
    const UIBox box = t.gameObject().GetComponent<UIRect>()->Box();
    const Vector2 a = canvas.CanvasToScreen(box.centre + Vector2{-box.size.x / 2, box.size.y / 2});
    const Vector2 z = canvas.CanvasToScreen(box.centre + Vector2{box.size.x / 2, -box.size.y / 2});
    std::vector<float> contrasts;
    for (int y = std::max(0, static_cast<int>(a.y) - 2); y < std::min(f.shown.height, static_cast<int>(z.y) + 3); ++y)
        for (int x = std::max(0, static_cast<int>(a.x) - 2); x < std::min(f.shown.width, static_cast<int>(z.x) + 3); ++x) {
            const Color b = f.black.At(x, y), w = f.white.At(x, y);
            const float coverage = ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / 3.0f;
            if (coverage < 0.9f) continue;
            contrasts.push_back(Contrast(f.shown.At(x, y), f.under.At(x, y)));
        }
    LabelMeasure m;
    m.corePixels = static_cast<int>(contrasts.size());
    if (contrasts.empty()) return m;
    std::sort(contrasts.begin(), contrasts.end());
    m.median = contrasts[contrasts.size() / 2];
    m.belowShare = static_cast<float>(std::lower_bound(contrasts.begin(), contrasts.end(), needed) - contrasts.begin()) /
                   static_cast<float>(contrasts.size());
    return m;
}

// Every label on a button, on every screen, at 540 x 960: at least 3:1 for
// large text (bold from 18.7 px), 4.5:1 below that.
TEST_F(ReachAndRead, EveryButtonLabelStandsOutFromItsButtonInTheRenderedFrame) {
    int measured = 0;
    for (const FocusCase& k : Screens()) {
        SCOPED_TRACE(k.screen);
        TearDown();
        SetUp();
        ASSERT_TRUE(Display::Open(DisplayConfig{}));
        k.open(*this);
        Frames(40);  // panels have slid in and popped up
        struct Label {
            Text* text;
            const Button* on;
            const Canvas* canvas;
        };
        std::vector<Label> labels;
        for (const auto& go : Runtime::Get().objects()) {
            Text* t = go->GetComponent<Text>();
            if (!t || !go->activeInHierarchy() || !t->enabled() || t->text.empty() || t->text == " ") continue;
            const Button* on = nullptr;
            for (const Transform* p = go->transform().parent(); p && !on; p = p->parent())
                on = p->gameObject().GetComponent<Button>();
            if (!on || !on->isActiveAndEnabled()) continue;
            const UIRect* r = go->GetComponent<UIRect>();
            if (const Canvas* canvas = r ? r->canvas() : nullptr) labels.push_back({t, on, canvas});
        }
        std::vector<Text*> texts;
        for (const Label& l : labels) texts.push_back(l.text);
        const LabelFrames frames = CaptureLabels(texts);
        for (const Label& l : labels) {
            const float px = l.text->fontSize * l.canvas->scaleFactor();
            const bool large = l.text->style == FontStyle::Bold ? px >= 18.66f : px >= 24.0f;
            const float needed = large ? 3.0f : 4.5f;
            SCOPED_TRACE(l.text->gameObject().name() + " \"" + l.text->text + "\" on " + l.on->gameObject().name());
            const LabelMeasure m = MeasureLabel(frames, *l.text, needed, *l.canvas);
            if (m.corePixels == 0) continue;  // covered by a panel: measured on its own screen
            ++measured;
            EXPECT_GE(m.median, needed);
            EXPECT_LE(m.belowShare, 0.05f) << "median " << m.median;
        }
        Display::Close();
    }
    EXPECT_GE(measured, 40) << "labels measured";
}

}  // namespace
}  // namespace bv::test
