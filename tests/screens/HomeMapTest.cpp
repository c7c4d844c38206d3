// The home screen's level map on the real home screen: what each level button
// shows, which levels a row holds, where the map starts scrolled, the scroll
// list itself across every shipped level, the loading hand-over and the case
// of a player who has won every level.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/UIRect.h"
#include "scenes/SceneIndex.h"
#include "screens/LevelCount.h"
#include "screens/MapRow.h"
#include "screens/ScreensFixture.h"
#include "screens/SelectLevel.h"
#include "screens/StartGame.h"

namespace bv::test {
namespace {

// Drives the map through stored preferences, scrolling and touches, then reads the buttons back by
// object name or through the list's copies. Preferences have to be stored before the home screen
// is opened, since the screen is built from them.
class HomeMapTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        kShipped = ShippedLevelCount();
        // The count comes from the level folder, so expectations are written relative to it.
        // Stopping here keeps the scrolling tests from running on a map too short to scroll.
        ASSERT_GE(kShipped, 25) << "the map tests want a few screens of levels";
    }

    // How many levels the shipped level folder holds.
    int kShipped = 0;
    // The highest open level. A missing key reads as 0, which locks every level, and the shipped
    // count plus one means that every level has been won.
    static void StoreB(int b) { PlayerPrefs::Instance().SetInt("b", b); }
    // Stars are stored under the level number itself, so level 3 with two stars is key "3" with
    // value 2.
    static void StoreStars(int level, int stars) { PlayerPrefs::Instance().SetInt(std::to_string(level), stars); }

    // Builds the home screen anew (the launch scene only runs once a run).
    void ReopenHome() {
        SceneManager::LoadScene(scenes::kHome);
        Frames(2);
    }

    static RecyclingScrollList* List() {
        GameObject* go = GameObject::Find("LevelMap");
        return go ? go->GetComponent<RecyclingScrollList>() : nullptr;
    }
    // Null when no such object is found or it has no SelectLevel. Copies are reused for other
    // rows, so a level scrolled out of view may have no button, and a pointer kept across a scroll
    // may come to show another level.
    static SelectLevel* Button(int level) {
        GameObject* go = GameObject::Find("Level" + std::to_string(level));
        return go ? go->GetComponent<SelectLevel>() : nullptr;
    }
    // Counts the active stars that carry the lit sprite. Hidden stars count neither here nor in
    // DarkStars, so a locked level gives 0 for both.
    static int LitStars(const SelectLevel& b) {
        int n = 0;
        // The whole chain of && is the condition of the ?:, so a null star stops at the first test
        // and adds 0.
        for (Image* s : b.stars) n += s && s->gameObject().activeInHierarchy() && s->sprite == b.starOn ? 1 : 0;
        return n;
    }
    static int DarkStars(const SelectLevel& b) {
        int n = 0;
        for (Image* s : b.stars) n += s && s->gameObject().activeInHierarchy() && s->sprite == b.starOff ? 1 : 0;
        return n;
    }
    // Needs both the lock image and a disabled button. A button with only one of the two comes out
    // as not locked, which is why the table test also checks interactable on its own.
    static bool Locked(const SelectLevel& b) {
        return b.imgLock->gameObject().activeInHierarchy() && !b.button->interactable;
    }

    // Every shown copy shows its row: the row's levels left to right, at the
    // row's place under the list's content position.
    static void ExpectShownRowsCorrect(const RecyclingScrollList& list) {
        int shown = 0;
        for (GameObject* copy : list.copies()) {
            const int r = list.RowOf(*copy);
            // A fatal failure leaves only this helper; the calling test carries on.
            ASSERT_EQ(copy->activeSelf(), r >= 0) << "a copy is shown exactly while it has a row";
            if (r < 0) continue;
            ++shown;
            EXPECT_LT(r, list.rowCount);
            // Positions are measured upwards from the middle of the viewport. With a viewport of
            // 800, rows of 200 and the content at 0, row 0 is centred at 400 - 100 = 300;
            // scrolling on by 100 lifts it to 400.
            const float expectedY = list.viewportHeight() * 0.5f - list.rowHeight * (r + 0.5f) + list.contentPosition();
            EXPECT_NEAR(copy->GetComponent<UIRect>()->anchoredPosition().y, expectedY, 0.01f) << "row " << r;
            const MapRow* row = copy->GetComponent<MapRow>();
            // Lower than any real position, so that the first slot passes the comparison.
            float lastX = -1e9f;
            for (int slot = 0; slot < MapRow::kButtons; ++slot) {
                const SelectLevel* b = row->selectLevel[static_cast<size_t>(slot)];
                EXPECT_EQ(b->level, MapRow::LevelAt(r, slot)) << "row " << r << " slot " << slot;
                EXPECT_EQ(b->gameObject().name(), "Level" + std::to_string(b->level));
                const float x = b->gameObject().GetComponent<UIRect>()->anchoredPosition().x;
                EXPECT_GT(x, lastX) << "slots run left to right";
                lastX = x;
            }
        }
        // Whatever part of the content the viewport shows is covered by shown rows.
        const int firstRow = static_cast<int>(std::floor(list.contentPosition() / list.rowHeight));
        // The 0.01 keeps a row that only touches the bottom edge from being demanded: at position
        // 0 the sum is 799.99, which ends on row 3, where a plain 800 would ask for row 4.
        const int lastRow = std::min(list.rowCount - 1, static_cast<int>(std::floor(
                                                             (list.contentPosition() + list.viewportHeight() - 0.01f) /
                                                             list.rowHeight)));
        EXPECT_GE(shown, lastRow - firstRow + 1);
    }

    // The screen point (logical pixels) at the centre of a canvas object.
    static Vector2 ScreenOf(const GameObject& go) {
        const UIRect* r = go.GetComponent<UIRect>();
        return r->canvas()->CanvasToScreen(r->Box().centre);
    }
};

// The expected look of one button. Lit and dark stars add up to three on an open level and to zero
// on a locked one.
struct ButtonRow {
    int level;
    bool locked;
    int lit;
    int dark;
    bool highlight;
};

TEST_F(HomeMapTest, ButtonsShowLocksStarsAndTheNewestLevel) {
    // Opens levels 1 to 7. Level 6 has no stars stored and must show three dark ones, level 7
    // carries the highlight as the newest, and level 8 is the first locked one.
    StoreB(7);
    StoreStars(3, 2);
    StoreStars(1, 3);
    OpenHome();
    EXPECT_EQ(SelectLevel::levelUnlock, 7);
    const ButtonRow rows[] = {
        {1, false, 3, 0, false}, {3, false, 2, 1, false}, {6, false, 0, 3, false},
        {7, false, 0, 3, true},  {8, true, 0, 0, false},  {9, true, 0, 0, false},
    };
    for (const ButtonRow& row : rows) {
        SelectLevel* b = Button(row.level);
        ASSERT_NE(b, nullptr) << "level " << row.level;
        EXPECT_EQ(Locked(*b), row.locked) << "level " << row.level;
        EXPECT_EQ(b->button->interactable, !row.locked) << "level " << row.level;
        EXPECT_EQ(LitStars(*b), row.lit) << "level " << row.level;
        EXPECT_EQ(DarkStars(*b), row.dark) << "level " << row.level;
        EXPECT_EQ(b->effect->activeInHierarchy(), row.highlight) << "level " << row.level;
        EXPECT_EQ(TextOf("Level" + std::to_string(row.level)), "<none>");  // the number is a child text
        EXPECT_EQ(b->txtLevel->text, std::to_string(row.level));
    }
}

TEST_F(HomeMapTest, AFreshInstallShowsEveryLevelLockedAndNoHighlight) {
    // Nothing is stored first, so the unlock number is 0 and even level 1 is locked.
    OpenHome();
    EXPECT_EQ(SelectLevel::levelUnlock, 0);
    for (int level = 1; level <= 10; ++level) {
        SelectLevel* b = Button(level);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(Locked(*b)) << "level " << level;
        EXPECT_EQ(LitStars(*b) + DarkStars(*b), 0);
        EXPECT_FALSE(b->effect->activeInHierarchy());
    }
    Press("Level1");
    EXPECT_FALSE(Active("panelLoading")) << "a locked level does not open";
}

TEST_F(HomeMapTest, RowsSnakeThroughTheMap) {
    struct Row {
        int row;
        std::vector<int> levels;
    };
    // Row r holds levels 5r + 1 to 5r + 5, running left to right in even rows and right to left in
    // odd ones. Row 11 covers 56 to 60 and, being odd, starts with 60.
    const Row rows[] = {{0, {1, 2, 3, 4, 5}}, {1, {10, 9, 8, 7, 6}}, {2, {11, 12, 13, 14, 15}},
                        {3, {20, 19, 18, 17, 16}}, {11, {60, 59, 58, 57, 56}}};
    for (const Row& r : rows)
        for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(MapRow::LevelAt(r.row, slot), r.levels[slot]) << r.row;

    // And on screen: row 3 shows 20 to 16 from left to right.
    StoreB(20);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    bool sawRow3 = false;
    for (GameObject* copy : list->copies()) {
        if (list->RowOf(*copy) != 3) continue;
        sawRow3 = true;
        std::vector<std::pair<float, int>> byX;
        // Sorting by the position on screen tests what the player sees, independent of the order
        // of the slots in the array.
        for (SelectLevel* b : copy->GetComponent<MapRow>()->selectLevel)
            byX.emplace_back(ScreenOf(b->gameObject()).x, b->level);
        std::sort(byX.begin(), byX.end());
        std::vector<int> levels;
        for (auto& [x, level] : byX) levels.push_back(level);
        EXPECT_EQ(levels, (std::vector<int>{20, 19, 18, 17, 16}));
    }
    EXPECT_TRUE(sawRow3);
}

TEST_F(HomeMapTest, TheMapStartsOnTheRowOfTheNewestLevel) {
    struct Case {
        int b;  // -1: no key
        float rows;  // asked position in row heights
    };
    const int last = kShipped + 1;  // every level won
    // The asked position is the level divided by five in whole numbers, minus one. Level 12 gives
    // 2 - 1 = 1, so the row above its own is at the top, and level 4 gives -1, which lies before
    // the start of the map.
    const Case cases[] = {{-1, -1}, {1, -1}, {4, -1}, {5, 0}, {9, 0}, {12, 1}, {23, 3}, {last, last / 5 - 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("b = " + std::to_string(c.b));
        // The function itself does not clamp: with a row height of 236, level 1 gives -236.
        // Keeping the position within the ends is left to the list, as checked below.
        EXPECT_FLOAT_EQ(StartGame::MoveLevelPlayingPosition(c.b < 0 ? 0 : c.b, 236), c.rows * 236);
        if (c.b >= 0) StoreB(c.b);
        ReopenHome();
        RecyclingScrollList* list = List();
        ASSERT_NE(list, nullptr);
        const float asked = c.rows * list->rowHeight;
        EXPECT_FLOAT_EQ(list->contentPosition(), std::clamp(asked, 0.0f, list->maxPosition()))
            << "the list keeps the asked position inside its ends";
        ExpectShownRowsCorrect(*list);
        // Clears the stored level so that each case starts from empty preferences.
        PlayerPrefs::Instance().DeleteAll();
    }
}

TEST_F(HomeMapTest, TheListShowsEveryShippedLevelWithFewCopies) {
    StoreB(kShipped + 1);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    // Adding four before dividing rounds up, so 27 levels give 31 / 5 = 6 rows.
    EXPECT_EQ(list->rowCount, (kShipped + 4) / 5) << "rows come from the level folder";
    // A viewport of 800 with rows of 236 shows 3.4 rows, which rounds up to 4, plus one for the
    // row that is partly in view at each end.
    const size_t fit = static_cast<size_t>(std::ceil(list->viewportHeight() / list->rowHeight)) + 1;
    EXPECT_LE(list->copies().size(), fit) << "never more copies than fit the view plus a spare";

    // Step the content from top to bottom: every level appears on some shown row.
    std::set<int> seen;
    // Half a row per step means no row is skipped. The last step ends less than half a row short
    // of the end, so the last row is still partly in view.
    for (float p = 0; p <= list->maxPosition() + 1; p += list->rowHeight * 0.5f) {
        list->SetContentPosition(p);
        Frames(1);
        ExpectShownRowsCorrect(*list);
        for (GameObject* copy : list->copies())
            if (list->RowOf(*copy) >= 0)
                for (SelectLevel* b : copy->GetComponent<MapRow>()->selectLevel) seen.insert(b->level);
    }
    // The three checks belong together: as many distinct whole numbers as there are levels, the
    // smallest 1 and the largest the level count, can only be the full run without gaps.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kShipped));
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), kShipped);
    EXPECT_LE(list->copies().size(), fit);
}

TEST_F(HomeMapTest, APartialLastRowShowsOnlyTheShippedLevels) {
    // 27 levels: the sixth row (right to left) holds 26 and 27, and the three
    // places for 28-30 stay empty rather than offering levels that do not exist.
    constexpr int kLevels = 27;
    // The text folder is switched before the home screen opens, so the row count is taken from the
    // levels written here and not from the shipped ones.
    Resources::SetTextDir(levelsDir);
    for (int n = 1; n <= kLevels; ++n) WriteLevel(n, Filled(9, 1, 1));
    std::string balls;
    // One starting ball count per level, each on its own line with no line break after the last:
    // 11 for level 1 up to 37 for level 27.
    for (int n = 1; n <= kLevels; ++n) balls += (n > 1 ? "\n" : "") + std::to_string(10 + n);
    WriteBallStarting(balls);
    StoreB(kLevels + 1);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount, 6);
    list->SetContentPosition(list->maxPosition());
    Frames(1);
    const MapRow* last = nullptr;
    for (GameObject* copy : list->copies())
        if (list->RowOf(*copy) == 5) last = copy->GetComponent<MapRow>();
    ASSERT_NE(last, nullptr) << "the last row is on screen at the end of the map";
    for (int slot = 0; slot < MapRow::kButtons; ++slot) {
        // Row 5 is odd and runs backwards, so slots 0 to 2 stand for levels 30, 29 and 28 and must
        // be hidden, while slots 3 and 4 show 27 and 26.
        const int level = MapRow::LevelAt(5, slot);
        const SelectLevel* b = last->selectLevel[static_cast<size_t>(slot)];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->gameObject().activeInHierarchy(), level <= kLevels) << "level " << level;
        if (level <= kLevels) {
            EXPECT_EQ(b->level, level);
        }
    }
    EXPECT_NE(Button(kLevels), nullptr);
    for (int level = kLevels + 1; level <= 30; ++level)
        EXPECT_EQ(Button(level), nullptr) << "a button for level " << level << " that does not ship";
}

TEST_F(HomeMapTest, AFastFlingBothWaysCoastsWithEveryRowRight) {
    StoreB(3);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_FLOAT_EQ(list->contentPosition(), 0);
    // Taken before any scrolling, to show at the end of each fling that rows were reused rather
    // than added.
    const size_t copies = list->copies().size();
    const Vector2 middle = ScreenOf(list->gameObject());

    struct Fling {
        const char* name;
        float from;   // content position before, < 0: counted back from the end
        int sign;     // +1: finger up (later rows), -1: finger down
        int endStop;  // +1 / -1: must end on that hard stop, 0: stops on its own
    };
    const Fling flings[] = {
        {"up from a level button at the top", 0, +1, 0},
        {"up into the end", -500, +1, +1},
        {"down into the top", 500, -1, -1},
    };
    for (const Fling& f : flings) {
        SCOPED_TRACE(f.name);
        // A negative start counts back from the end: -500 puts the content 500 short of its last
        // position, near enough for the fling to run into the stop.
        list->SetContentPosition(f.from < 0 ? list->maxPosition() + f.from : f.from);
        Frames(1);
        // The first starts on level 3's button: the press turns into a drag of the list.
        Vector2 at = f.from == 0 ? ScreenOf(Button(3)->gameObject()) : middle;
        PointerDownScreen(at);
        Frames(1);
        const float before = list->contentPosition();
        for (int i = 0; i < 4; ++i) {
            // Four moves of 60 pixels with a frame after each one, so the list sees a steady drag
            // before the release. An upward finger lowers y and moves the content on to later
            // rows.
            at.y -= f.sign * 60.0f;  // screen y down: a finger moving up
            PointerDragScreen(at);
            Frames(1);
            ExpectShownRowsCorrect(*list);
        }
        PointerUpScreen(at);
        Frames(1);
        EXPECT_FALSE(Active("panelLoading")) << "a drag never presses the button it started on";
        const float released = list->contentPosition();
        // Multiplying by the sign lets one comparison serve both directions: the content must have
        // moved the way the finger pushed it.
        EXPECT_GT(f.sign * (released - before), 0.0f);
        // The rows are checked again at each poll while the list coasts, since copies change rows
        // during the motion and an error there could be gone by the time it stops.
        ASSERT_TRUE(Until([&] {
            ExpectShownRowsCorrect(*list);
            return list->velocity() == 0.0f;
        }, 900));
        if (f.endStop > 0) {
            EXPECT_FLOAT_EQ(list->contentPosition(), list->maxPosition()) << "a hard stop at the end";
        }
        if (f.endStop < 0) {
            EXPECT_FLOAT_EQ(list->contentPosition(), 0.0f) << "a hard stop at the top";
        }
        if (f.endStop == 0) {
            // Measured from the release and not from the start, so the distance covered by the
            // drag itself does not count.
            EXPECT_GT(list->contentPosition(), released + 200) << "it coasts on after the release";
        }
        EXPECT_EQ(list->copies().size(), copies);
    }
}

TEST_F(HomeMapTest, WheelScrollsAndATapWithoutMovementPressesTheButton) {
    StoreB(3);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    const Vector2 over = ScreenOf(Button(3)->gameObject());
    InputEvent wheel;
    wheel.kind = InputEvent::Kind::Wheel;
    wheel.position = over;
    wheel.value = -2;  // towards the user: later rows
    Runtime::Get().QueueInput(wheel);
    Frames(1);
    EXPECT_FLOAT_EQ(list->contentPosition(), 2 * list->wheelStep);
    // From two steps down, five steps up would lead to minus three, so the list must stop at 0.
    wheel.value = 5;
    Runtime::Get().QueueInput(wheel);
    Frames(1);
    EXPECT_FLOAT_EQ(list->contentPosition(), 0.0f) << "clamped at the top";

    // A small wobble under the threshold is still a tap.
    PointerDownScreen(over);
    Frames(1);
    // A move of 2 by 3 pixels is about 3.6 pixels long, and it must neither scroll the list nor
    // cancel the press.
    PointerDragScreen({over.x + 2, over.y + 3});
    Frames(1);
    PointerUpScreen({over.x + 2, over.y + 3});
    Frames(1);
    EXPECT_TRUE(Active("panelLoading"));
    EXPECT_EQ(PlayGameControll::levelPlaying, 3);
    EXPECT_FLOAT_EQ(list->contentPosition(), 0.0f);
}

TEST_F(HomeMapTest, ALevelButtonLoadsThePlayScreenInItsPlace) {
    StoreB(5);
    OpenHome();
    GameObject* homeController = GameObject::Find("StartGame");
    ASSERT_NE(homeController, nullptr);
    Press("Level4");
    EXPECT_TRUE(Active("panelLoading"));
    EXPECT_EQ(PlayGameControll::levelPlaying, 4);
    EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kHome) << "loading is in the background";
    // The press only starts the load, so the switch of scene has to be waited for; until then the
    // home screen stays the active one.
    ASSERT_TRUE(Until([] { return SceneManager::activeSceneIndex() == scenes::kPlay; }, 10));
    Frames(2);
    EXPECT_EQ(GameObject::Find("StartGame"), nullptr) << "the play screen replaced the home screen";
    EXPECT_EQ(GameObject::Find("LevelMap"), nullptr);
    ASSERT_NE(PlayGameControll::instane, nullptr);
    EXPECT_EQ(PlayGameControll::levelPlaying, 4);
    EXPECT_EQ(TextOf("txtStage"), "Stage - 4");
}

TEST_F(HomeMapTest, EveryLevelWonShowsAllLevelsAndReplaysTheLast) {
    // No button exists for this number, so the highlight and the Play shortcut must both fall back
    // to the last shipped level.
    StoreB(kShipped + 1);  // the last level won
    StoreStars(kShipped, 2);
    OpenHome();
    RecyclingScrollList* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->contentPosition(), list->maxPosition());
    SelectLevel* last = Button(kShipped);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(Locked(*last));
    EXPECT_TRUE(last->effect->activeInHierarchy()) << "the last level carries the highlight";
    EXPECT_EQ(LitStars(*last), 2);
    EXPECT_EQ(Button(kShipped + 1), nullptr) << "no button beyond the shipped levels";
    EXPECT_EQ(TextOf("ButtonPlayCaption"), "Play  -  Stage " + std::to_string(kShipped));

    // The Play shortcut opens the last level instead of bouncing back.
    Press("ButtonPlay");
    // The controller is tested for null first because it may not exist until the play screen has
    // loaded.
    ASSERT_TRUE(Until([] { return PlayGameControll::instane && PlayGameControll::instane->endTurn; }, 30));
    EXPECT_EQ(PlayGameControll::levelPlaying, kShipped);
    EXPECT_EQ(Runtime::Get().exitCode(), 0);
}

TEST_F(HomeMapTest, ThePlayScreenWithNoLevelChosenOpensTheLastOnceAllAreWon) {
    StoreB(kShipped + 1);
    // Level 0 stands for no choice. The stored number points one past the last level, so the play
    // screen has to settle on the last one that exists.
    PlayGameControll* c = OpenPlay(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PlayGameControll::levelPlaying, kShipped);
    EXPECT_TRUE(c->endTurn);
    EXPECT_EQ(Runtime::Get().exitCode(), 0);
}

}  // namespace
}  // namespace bv::test
