/*
 * Sends pointer events to a 400 x 400 area and checks which callbacks fire and in what order. Each
 * handler appends a word to the shared call list, and the tests compare the whole list, so a
 * repeated or extra event fails as well.
 */
#include "platform/ui/PointerArea.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class PointerAreaTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        UIRect* r = UIRect::Create("touchPad", root(), {0, 0}, {400, 400});
        area = r->gameObject().AddComponent<PointerArea>();
        area->onPointerDown.Subscribe([this](Vector2) { calls.push_back("down"); });
        area->onDrag.Subscribe([this](Vector2) { calls.push_back("drag"); });
        area->onPointerUp.Subscribe([this](Vector2) { calls.push_back("up"); });
        area->onPointerExit.Subscribe([this](Vector2) { calls.push_back("exit"); });
    }
    PointerArea* area = nullptr;
};

TEST_F(PointerAreaTest, DownDragUpExitArriveInOrder) {
    Pointer(PointerPhase::Down, At(0, 0));
    Pointer(PointerPhase::Drag, At(50, 50));
    // A release inside the area still ends with an exit, although the pointer never left.
    Pointer(PointerPhase::Up, At(50, 50));
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "drag", "up", "exit"}));
}

TEST_F(PointerAreaTest, LeavingTheAreaExitsOnceAndDragsKeepComing) {
    Pointer(PointerPhase::Down, At(0, 0));
    // The area reaches only 200 from its centre. The drag is reported before the exit, and the
    // later release adds no second exit.
    Pointer(PointerPhase::Drag, At(500, 0));
    Pointer(PointerPhase::Drag, At(600, 0));
    Pointer(PointerPhase::Up, At(600, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "drag", "exit", "drag", "up"}));
}

TEST_F(PointerAreaTest, DisabledMidPressGetsNothingMore) {
    Pointer(PointerPhase::Down, At(0, 0));
    area->SetEnabled(false);
    Pointer(PointerPhase::Drag, At(10, 0));
    Pointer(PointerPhase::Up, At(10, 0));
    EXPECT_EQ(calls, std::vector<std::string>{"down"});
}

}  // namespace
}  // namespace bv::test
