// The recycling scroll list on a small fixture: how many copies it makes,
// which rows they show, what the viewport clips, and the hard ends.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class RecyclingScrollListTest : public UIFixture {
protected:
    // A 400 x 500 viewport at the canvas centre with rows 100 high, each a
    // red quad with a button "Row" renamed "Row<index>" when shown.
    RecyclingScrollList* MakeList(int rows) {
        UIRect* view = UIRect::Create("View", root(), {0, 0}, {400, 500});
        view->gameObject().SetActive(false);
        auto* list = view->gameObject().AddComponent<RecyclingScrollList>();
        list->rowCount = rows;
        list->rowHeight = 100;
        list->makeRow = [this](Transform* parent) {
            ++made;
            UIRect* r = UIRect::Create("Row", parent, {0, 0}, {400, 100});
            r->gameObject().AddComponent<Image>()->color = Color{1, 0, 0, 1};
            auto* b = r->gameObject().AddComponent<Button>();
            b->onClick.Subscribe([this, go = &r->gameObject()] { calls.push_back(go->name()); });
            return &r->gameObject();
        };
        list->updateRow = [this](GameObject& row, int index) {
            row.SetName("Row" + std::to_string(index));
            updates.push_back(index);
        };
        view->gameObject().SetActive(true);
        Step();
        return list;
    }
    static std::vector<int> Shown(const RecyclingScrollList& list) {
        std::vector<int> out;
        for (GameObject* c : list.copies())
            if (c->activeSelf()) out.push_back(list.RowOf(*c));
        std::sort(out.begin(), out.end());
        return out;
    }

    int made = 0;
    std::vector<int> updates;
};

TEST_F(RecyclingScrollListTest, MakesAViewfulOfCopiesAndHidesRowsPastTheEnd) {
    struct Case {
        int rows;
        int copies;
        std::vector<int> shown;
    };
    // 500 / 100 = 5 rows fit, plus one spare; never more copies than rows.
    const Case cases[] = {{20, 6, {0, 1, 2, 3, 4, 5}}, {3, 3, {0, 1, 2}}, {0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        made = 0;
        updates.clear();
        RecyclingScrollList* list = MakeList(c.rows);
        EXPECT_EQ(made, c.copies);
        EXPECT_EQ(Shown(*list), c.shown);
        EXPECT_EQ(updates, c.shown) << "each shown row is updated once with its index";
        EXPECT_EQ(list->maxPosition(), std::max(0.0f, c.rows * 100.0f - 500));
        GameObject::Destroy(&list->gameObject());
        Step();
    }
}

TEST_F(RecyclingScrollListTest, ScrollingReusesCopiesAndUpdatesOnlyNewRows) {
    RecyclingScrollList* list = MakeList(20);
    updates.clear();
    list->SetContentPosition(250);  // rows 2 to 7 in view
    EXPECT_EQ(Shown(*list), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(updates, (std::vector<int>{6, 7})) << "rows already shown keep their copy";
    EXPECT_EQ(made, 6);
    list->SetContentPosition(1e6f);
    EXPECT_EQ(list->contentPosition(), 1500);
    EXPECT_EQ(Shown(*list), (std::vector<int>{15, 16, 17, 18, 19})) << "the spare hides past the last row";
    list->SetContentPosition(-40);
    EXPECT_EQ(list->contentPosition(), 0);
    list->SetContentPosition(std::nanf(""));
    EXPECT_EQ(list->contentPosition(), 0) << "a bad position falls back to the top";
}

TEST_F(RecyclingScrollListTest, TheViewportClipsDrawingAndPresses) {
    RecyclingScrollList* list = MakeList(20);
    list->SetContentPosition(50);  // row 0 half above the top edge
    Step();
    const FrameImage img = Display::Capture();
    // The viewport's top edge is canvas y 250: screen y 355.
    EXPECT_TRUE(Lit(img.At(270, 360))) << "inside the viewport";
    EXPECT_FALSE(Lit(img.At(270, 350))) << "the part of row 0 above the viewport is clipped";
    EXPECT_FALSE(Lit(img.At(270, 610))) << "nothing below the viewport";

    // Row 0's upper half lies outside: a press there reaches nothing.
    Pointer(PointerPhase::Down, At(0, 270));
    Pointer(PointerPhase::Up, At(0, 270));
    EXPECT_TRUE(calls.empty());
    Pointer(PointerPhase::Down, At(0, 230));
    Pointer(PointerPhase::Up, At(0, 230));
    EXPECT_EQ(calls, std::vector<std::string>{"Row0"});
}

TEST_F(RecyclingScrollListTest, ADragFromAButtonScrollsAndCoastsToAStop) {
    RecyclingScrollList* list = MakeList(20);
    Pointer(PointerPhase::Down, At(0, 0));
    Pointer(PointerPhase::Drag, At(0, 10));  // under the threshold: still a press
    EXPECT_EQ(list->contentPosition(), 0);
    for (int y = 60; y <= 300; y += 60) Pointer(PointerPhase::Drag, At(0, static_cast<float>(y)));
    EXPECT_FLOAT_EQ(list->contentPosition(), 300) << "the content follows the finger from where it went down";
    Pointer(PointerPhase::Up, At(0, 300));
    EXPECT_TRUE(calls.empty()) << "a drag does not press";
    const float released = list->contentPosition();
    Step(3);
    EXPECT_GT(list->contentPosition(), released) << "it coasts on";
    Step(600);
    EXPECT_EQ(list->velocity(), 0.0f);
    const float rest = list->contentPosition();
    Step(10);
    EXPECT_EQ(list->contentPosition(), rest);
}

}  // namespace
}  // namespace bv::test
