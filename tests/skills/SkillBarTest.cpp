// The skill bar: what each button shows for a stock and a balance, and what
// a press spends and stores.
#include <cmath>
#include <functional>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneData.h"
#include "skills/OptionsControl.h"
#include "skills/SkillFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

// Shared by the whole file; the test of an unpaid press compares the bricks still active with this
// list's size.
const std::vector<BrickAt> kBoard = {{4, 1, 9}, {4, 4, 9}, {5, 7, 9}, {6, 2, 9}};

// The order must match kSkillRows, because the tests use one index for both: index 3 is
// SkillRemoveOne there and destoryOne here. Valid indexes are 0 to 4. The pointers lead to the
// profile's own statics, so they stay good after the local array is gone.
int32_t* StockField(int i) {
    int32_t* fields[5] = {&AppInitInfo::rocketNum, &AppInitInfo::tempAddBallNum, &AppInitInfo::moveUpOne,
                          &AppInitInfo::destoryOne, &AppInitInfo::destoryTwo};
    return fields[i];
}

class SkillBarTest : public SkillFixture {
protected:
    // The look of a skill with no stock: the badge and its price stay visible whether or not it
    // can be bought, and just the colours and the button's state change. The stock label is hidden
    // in both cases.
    void ExpectPriceLook(const SkillRow& row, bool buyable) {
        SCOPED_TRACE(row.button);
        Button* b = ButtonOf(row.button);
        ASSERT_NE(b, nullptr);
        const Color c = buyable ? Color::White() : Color::Grey();
        EXPECT_EQ(b->interactable, buyable);
        EXPECT_EQ(IconOf(row.button)->color, c);
        EXPECT_TRUE(BadgeOf(row.button)->activeSelf());
        EXPECT_EQ(BadgeImageOf(row.button)->color, c);
        EXPECT_EQ(PriceOf(row.button)->color, c);
        EXPECT_EQ(PriceOf(row.button)->text, std::to_string(row.price));
        EXPECT_FALSE(StockOf(row.button)->gameObject().activeSelf());
    }
};

TEST_F(SkillBarTest, ZeroStockOffersEverySkillFromOneHundredBricksOnly) {
    Open({.bricks = 90, .rocket = 0, .balls = 0, .upobject = 0, .removeone = 0, .removetwo = 0}, kBoard);
    // 90 bricks would pay the 80-brick skills, yet none is offered below 100.
    for (const SkillRow& row : kSkillRows) ExpectPriceLook(row, false);

    for (int bricks : {99, 100, 250}) {
        AppInitInfo::bricks = bricks;
        // Writing the balance directly does not redraw the bar, so initUI has to be called before
        // looking. 99 and 100 are the two sides of the limit.
        bar->initUI();
        for (const SkillRow& row : kSkillRows) ExpectPriceLook(row, bricks >= 100);
    }
}

TEST_F(SkillBarTest, StockShowsAsXCountWithNoBadgeWhateverTheBalance) {
    // No bricks at all, so the buttons can be usable only because of the stock. The five counts
    // differ, so a label attached to the wrong skill would fail.
    Open({.bricks = 0, .rocket = 3, .balls = 1, .upobject = 2, .removeone = 12, .removetwo = 5}, kBoard);
    const char* expected[5] = {"x3", "x1", "x2", "x12", "x5"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kSkillRows[i].button);
        EXPECT_TRUE(ButtonOf(kSkillRows[i].button)->interactable);
        EXPECT_EQ(IconOf(kSkillRows[i].button)->color, Color::White());
        EXPECT_FALSE(BadgeOf(kSkillRows[i].button)->activeSelf());
        EXPECT_TRUE(StockOf(kSkillRows[i].button)->gameObject().activeSelf());
        EXPECT_EQ(StockOf(kSkillRows[i].button)->text, expected[i]);
    }
}

// Pressing each skill once, from stock and from bricks.
class SkillPressTest : public SkillBarTest, public ::testing::WithParamInterface<int> {};

TEST_P(SkillPressTest, StockIsSpentFirstAndStoredUnderItsKey) {
    const SkillRow& row = kSkillRows[GetParam()];
    // The stocks not named here start at 2, which the checks on the label and on the other skills
    // rely on.
    Open({.bricks = 500}, kBoard);
    ASSERT_EQ(StockOf(row.button)->text, "x2");
    Press(row.button);
    EXPECT_EQ(StockOf(row.button)->text, "x1");
    EXPECT_EQ(*StockField(GetParam()), 1);
    // The fallback -1 cannot be mistaken for a stored count, so a key that was not written fails
    // the check.
    EXPECT_EQ(PlayerPrefs::Instance().GetInt(row.key, -1), 1);
    EXPECT_EQ(AppInitInfo::bricks, 500) << "a press from stock costs no bricks";
    for (int other = 0; other < 5; ++other) {
        if (other == GetParam()) continue;
        EXPECT_EQ(*StockField(other), 2) << kSkillRows[other].button;
    }
}

TEST_P(SkillPressTest, AtZeroStockThePriceIsPaidInBricks) {
    const SkillRow& row = kSkillRows[GetParam()];
    Open({.bricks = 230, .rocket = 0, .balls = 0, .upobject = 0, .removeone = 0, .removetwo = 0}, kBoard);
    Press(row.button);
    // The balance pays the row's price: SkillRemoveOne costs 80, so 230 becomes 150. The stock
    // must stay at 0 and not drop to -1.
    EXPECT_EQ(AppInitInfo::bricks, 230 - row.price);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number", -1), 230 - row.price);
    EXPECT_EQ(*StockField(GetParam()), 0);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt(row.key, -1), 0);
}

// Range leaves out its upper end, so this covers indexes 0 to 4. The button's name becomes part of
// the test's name, which shows the skill in a failure; gtest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(EverySkill, SkillPressTest, ::testing::Range(0, 5),
                         [](const auto& info) { return std::string(kSkillRows[info.param].button); });

TEST_F(SkillBarTest, BuyingBelowOneHundredGreysEveryZeroStockSkill) {
    Open({.bricks = 150, .rocket = 0, .balls = 0, .upobject = 3, .removeone = 0, .removetwo = 0}, kBoard);
    // SkillUpObject is left out because its stock of 3 gives it the stock look and not the price
    // look.
    for (const SkillRow& row : kSkillRows)
        if (std::string(row.button) != "SkillUpObject") ExpectPriceLook(row, true);

    // The price of 80 takes 150 down to 70, below the limit of 100, so the one purchase must grey
    // the other skills without stock as well as the one pressed.
    Press("SkillRemoveOne");
    EXPECT_EQ(AppInitInfo::bricks, 70);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number", -1), 70);
    for (const SkillRow& row : kSkillRows)
        if (std::string(row.button) != "SkillUpObject") ExpectPriceLook(row, false);
    EXPECT_TRUE(ButtonOf("SkillUpObject")->interactable) << "stock left keeps the button usable";
    EXPECT_EQ(StockOf("SkillUpObject")->text, "x3");

    // The cooldown ends without bringing the bought skill back.
    StepSeconds(1.5f);
    // Index 3 is SkillRemoveOne, the skill just bought. The end of its cooldown must look at the
    // balance again and not simply enable the button.
    ExpectPriceLook(kSkillRows[3], false);
}

TEST_F(SkillBarTest, APressThatCannotBePaidSpendsNothing) {
    Open({.bricks = 60, .rocket = 0, .balls = 0, .upobject = 0, .removeone = 0, .removetwo = 0}, kBoard);
    const float rootY = RootY();
    // Called directly, the handlers bypass the disabled button, so they have to refuse by
    // themselves when neither stock nor bricks can pay.
    bar->ButtonVideoRemoveOne();  // a handler reached with the button disabled
    bar->ButtonRocket();
    // Sixty frames give a delayed effect time to show, such as the rocket starting, the board
    // moving or a brick disappearing.
    Step(60);
    EXPECT_EQ(AppInitInfo::bricks, 60);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number", -1), 60);
    EXPECT_FALSE(bar->rocket_move);
    EXPECT_FALSE(PlayGameControll::isRocket);
    EXPECT_EQ(RootY(), rootY);
    EXPECT_EQ(ActiveBricks().size(), kBoard.size());
}

TEST_F(SkillBarTest, TheBarSitsOnScreenClearOfTheOtherBottomControls) {
    Open({}, kBoard);
    auto boxOf = [](const char* name) {
        // Inactive objects are found too, so a hidden control still claims its place. A missing
        // one is recorded as a failure and gives an empty box, which lets the remaining checks
        // run.
        GameObject* go = GameObject::FindIncludingInactive(name);
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<UIRect>()->Box() : UIBox{};
    };
    // Boxes overlap when on both axes twice the distance of the centres is less than the sum of
    // the sizes. With widths of 100 and 60 and centres 80 apart, 160 is not less than 160: boxes
    // that merely touch do not overlap.
    auto overlap = [](const UIBox& a, const UIBox& b) {
        return std::fabs(a.centre.x - b.centre.x) * 2 < a.size.x + b.size.x &&
               std::fabs(a.centre.y - b.centre.y) * 2 < a.size.y + b.size.y;
    };
    // Starts far left of the screen so that the first button passes the order check.
    float lastX = -1e9f;
    for (const SkillRow& row : kSkillRows) {
        SCOPED_TRACE(row.button);
        const UIBox box = boxOf(row.button);
        EXPECT_GT(box.centre.x, lastX) << "left to right in the bar's order";
        lastX = box.centre.x;
        // Positions are measured from the middle, so the outer edge is the distance of the centre
        // plus half the width: a centre at -450 with a width of 160 reaches 530, inside 540.
        EXPECT_LE(std::fabs(box.centre.x) + box.size.x / 2, 540.0f);
        // The board's edge is multiplied by 100 to bring it to the scale of the UI boxes.
        EXPECT_LT(box.centre.y + box.size.y / 2, scene::kBottomY * 100) << "below the board's bottom edge";
        for (const char* other : {"addBall", "groupBallComeBack", "Slider", "SliderHandle"})
            EXPECT_FALSE(overlap(box, boxOf(other))) << other;
    }
}

TEST_F(SkillBarTest, RemoveTwoFixedLooks) {
    // With 0 bricks and a starting stock of 2, the expected looks match neither: the button is
    // enabled without a balance and the label says x1. These calls set fixed looks and do not work
    // them out from the profile.
    Open({.bricks = 0}, kBoard);
    struct Look {
        std::function<void(OptionsControl&)> op;
        bool enabled;
        const char* stock;
        Color icon;
        bool badge;
    };
    const Look looks[] = {
        {[](OptionsControl& o) { o.hintRemoveTwoButton(); }, false, "", Color::Grey(), false},
        {[](OptionsControl& o) { o.showRemoveTwoButton(); }, true, "x1", Color::White(), false},
        {[](OptionsControl& o) { o.hintVideoRemoveTwoButton(); }, false, "", Color::Grey(), false},
        {[](OptionsControl& o) { o.showVideoRemoveTwoButton(); }, true, "", Color::White(), true},
    };
    for (const Look& look : looks) {
        // The looks are applied one after another to the same bar, so each call also has to undo
        // what the one before it left behind.
        look.op(*bar);
        EXPECT_EQ(ButtonOf("SkillRemoveTwo")->interactable, look.enabled);
        EXPECT_EQ(StockOf("SkillRemoveTwo")->text, look.stock);
        EXPECT_EQ(IconOf("SkillRemoveTwo")->color, look.icon);
        EXPECT_EQ(BadgeOf("SkillRemoveTwo")->activeSelf(), look.badge);
    }
    // The badge's colour is checked apart from the table because this call also hides the badge;
    // the grey must be set on it all the same, and the next call must turn it white again.
    bar->hintVideoRemoveTwoButton();
    EXPECT_EQ(BadgeImageOf("SkillRemoveTwo")->color, Color::Grey());
    bar->showVideoRemoveTwoButton();
    EXPECT_EQ(BadgeImageOf("SkillRemoveTwo")->color, Color::White());
}

}  // namespace
}  // namespace bv::test
