// The home map by keyboard and by game controller: the map shows a few rows
// of level buttons at a time, yet Tab, Shift+Tab and the arrows (shoulders
// and the pad on a controller) reach every unlocked level, scrolling the map,
// in the order of the levels; the focused button is always wholly in view,
// ring and all; past the last unlocked level the focus goes on to the rest of
// the screen. Fed as SDL's own events, as a window gets them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/SdlInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "screens/ScreensFixture.h"
#include "support/SdlEvents.h"

namespace bv::test {
namespace {

enum class Move { Next, Previous, Up, Down };

// How one device sends a move: a key on the keyboard, a button on the pad.
struct KeySource {
    const char* name;
    bool pad;
};
constexpr KeySource kDevices[] = {{"keyboard", false}, {"game controller", true}};

class MapByKeys : public ScreensFixture {
public:
    void TearDown() override {
        sdl_input::CloseControllers();
        ScreensFixture::TearDown();
    }
    // A player with `reached` levels unlocked on the home screen; the map
    // opens scrolled to the newest level, as it does for them.
    void OpenHomeAt(int reached) {
        PlayerPrefs::Instance().SetInt("b", reached);
        OpenHome();
        GameObject* map = GameObject::Find("LevelMap");
        ASSERT_NE(map, nullptr);
        list = map->GetComponent<RecyclingScrollList>();
        ASSERT_NE(list, nullptr);
    }
    void Send(Move m) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            if (device.pad) {
                const SDL_GameControllerButton b = m == Move::Next       ? SDL_CONTROLLER_BUTTON_RIGHTSHOULDER
                                                   : m == Move::Previous ? SDL_CONTROLLER_BUTTON_LEFTSHOULDER
                                                   : m == Move::Up       ? SDL_CONTROLLER_BUTTON_DPAD_UP
                                                                         : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
                e = PadButtonEvent(b, down);
            } else {
                const SDL_Scancode sc = m == Move::Up ? SDL_SCANCODE_UP : m == Move::Down ? SDL_SCANCODE_DOWN : SDL_SCANCODE_TAB;
                e = KeyEvent(sc, down, m == Move::Previous ? KMOD_LSHIFT : KMOD_NONE);
            }
            ASSERT_TRUE(sdl_input::Queue(e));
            Step();
        }
    }
    static std::string Focused() {
        const Button* b = UISystem::Get().focused();
        return b ? b->gameObject().name() : "";
    }
    // The focused level's number, 0 when the focus is not on a level button.
    static int FocusedLevel() {
        const std::string name = Focused();
        if (name.rfind("Level", 0) != 0 || name.size() == 5) return 0;
        return std::stoi(name.substr(5));
    }
    // Tab from the first key on until the focus is on a level button.
    void TabIntoTheMap() {
        for (int i = 0; i < 8 && FocusedLevel() == 0; ++i) Send(Move::Next);
        ASSERT_NE(FocusedLevel(), 0) << "Tab never reached the map; at " << Focused();
    }
    // The focused button and its ring lie wholly inside the map's view, and
    // the ring is drawn (the button is in the keys' reach).
    void ExpectWhollyInView() const {
        const Button* b = UISystem::Get().focused();
        ASSERT_NE(b, nullptr);
        const UIBox view = list->gameObject().GetComponent<UIRect>()->Box();
        const UIBox box = b->gameObject().GetComponent<UIRect>()->Box();
        const float ring = UISystem::kFocusRingWidth + 2 * UISystem::kFocusRingEdge;
        const float viewTop = view.centre.y + view.size.y * 0.5f, viewBottom = view.centre.y - view.size.y * 0.5f;
        EXPECT_LE(box.centre.y + box.size.y * 0.5f + ring, viewTop + 0.01f) << Focused() << " cut at the top";
        EXPECT_GE(box.centre.y - box.size.y * 0.5f - ring, viewBottom - 0.01f) << Focused() << " cut at the bottom";
        const std::vector<Button*> reach = UISystem::Get().FocusScope();
        EXPECT_NE(std::find(reach.begin(), reach.end(), b), reach.end()) << Focused() << " has no ring";
    }

    // Where the focused button is: wholly above or below the map's view.
    bool AboveTheMap() const { return Side() > 0; }
    bool BelowTheMap() const { return Side() < 0; }
    int Side() const {
        const Button* b = UISystem::Get().focused();
        if (!b) return 0;
        const UIBox view = list->gameObject().GetComponent<UIRect>()->Box();
        const float y = b->gameObject().GetComponent<UIRect>()->Box().centre.y;
        return y > view.centre.y + view.size.y * 0.5f ? 1 : y < view.centre.y - view.size.y * 0.5f ? -1 : 0;
    }

    KeySource device{};
    RecyclingScrollList* list = nullptr;
};

// Tab and Shift+Tab walk the levels one by one, 1 to 60 and back, wherever
// the map was scrolled; before the map comes the top band, after the newest
// level Play (the locked levels below it are skipped, the map left as it was).
TEST_F(MapByKeys, TabWalksEveryUnlockedLevelInOrderBothWays) {
    for (const KeySource& d : kDevices) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        device = d;
        OpenHomeAt(60);
        TabIntoTheMap();
        const int first = FocusedLevel();
        ASSERT_GT(first, 1) << "the map opens near the newest level, level 1 out of view";
        for (int want = first - 1; want >= 1; --want) {
            Send(Move::Previous);
            ASSERT_EQ(FocusedLevel(), want) << "at " << Focused();
            ExpectWhollyInView();
        }
        Send(Move::Previous);
        EXPECT_EQ(Focused(), "ButtonSetting") << "before level 1: the top band";
        Send(Move::Next);
        ASSERT_EQ(Focused(), "Level1");
        for (int want = 2; want <= 60; ++want) {
            Send(Move::Next);
            ASSERT_EQ(FocusedLevel(), want) << "at " << Focused();
            ExpectWhollyInView();
        }
        const float atNewest = list->contentPosition();
        Send(Move::Next);
        EXPECT_EQ(Focused(), "ButtonPlay") << "after the newest level: the band under the map";
        EXPECT_EQ(list->contentPosition(), atNewest) << "looking past the locked rows scrolls nothing";
        Send(Move::Previous);
        EXPECT_EQ(Focused(), "Level60");
        ExpectWhollyInView();
    }
}

// Up and Down go row by row through the snaking path (a row's first button
// is under the one above it), scrolling the map; past the last unlocked row
// Down leaves for Play, past the first row Up for the top band.
TEST_F(MapByKeys, UpAndDownWalkTheRowsScrollingTheMap) {
    for (const KeySource& d : kDevices) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        device = d;
        OpenHomeAt(60);
        // The first row scrolled partly out: Tab into the map brings it back whole.
        list->SetContentPosition(list->rowHeight * 0.3f);
        TabIntoTheMap();
        ASSERT_EQ(Focused(), "Level1");
        ExpectWhollyInView();
        // Row r's left button: 1, 10, 11, 20, ... 60 (rows run left to right, then back).
        for (int row = 1; row <= 11; ++row) {
            Send(Move::Down);
            const int want = row % 2 == 0 ? 5 * row + 1 : 5 * row + 5;
            ASSERT_EQ(FocusedLevel(), want) << "row " << row << ", at " << Focused();
            ExpectWhollyInView();
        }
        // The rows below are locked: Down leaves for the band under the map
        // (the shop, right under the left column), the map left as it was.
        const float atNewest = list->contentPosition();
        Send(Move::Down);
        EXPECT_EQ(FocusedLevel(), 0) << "at " << Focused();
        EXPECT_TRUE(BelowTheMap()) << Focused();
        EXPECT_EQ(list->contentPosition(), atNewest);
        Send(Move::Up);
        ASSERT_NE(FocusedLevel(), 0) << "up from under the map: back on the map, at " << Focused();
        ExpectWhollyInView();
        for (int i = 0; i < 11 && FocusedLevel() > 5; ++i) {
            Send(Move::Up);
            ExpectWhollyInView();
        }
        ASSERT_GE(FocusedLevel(), 1);
        ASSERT_LE(FocusedLevel(), 5) << "eleven rows up: the first row";
        Send(Move::Up);
        EXPECT_EQ(FocusedLevel(), 0) << "up from the first row: the top band, at " << Focused();
        EXPECT_TRUE(AboveTheMap()) << Focused();
        // The wheel is the mouse's: it scrolls the map and takes the ring
        // away, as a press does, rather than leave it on a button out of view.
        Send(Move::Down);
        ASSERT_NE(FocusedLevel(), 0);
        InputEvent wheel;
        wheel.kind = InputEvent::Kind::Wheel;
        const UIRect* view = list->gameObject().GetComponent<UIRect>();
        wheel.position = view->canvas()->CanvasToScreen(view->Box().centre);
        wheel.value = -20;
        Runtime::Get().QueueInput(wheel);
        Step();
        EXPECT_GT(list->contentPosition(), 0);
        EXPECT_EQ(Focused(), "");
    }
}

}  // namespace
}  // namespace bv::test
