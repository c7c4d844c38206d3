// The 1.2 s cooldown on the skill buttons, and the extra-balls button that
// waits for the end of the tripled volley.
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "skills/OptionsControl.h"
#include "skills/Skill.h"
#include "skills/SkillFixture.h"

namespace bv::test {
namespace {

// Enough bricks in three columns that no single blast clears the board.
const std::vector<BrickAt> kCooldownBoard = {{3, 2, 9}, {4, 2, 9}, {3, 4, 9}, {5, 4, 9}, {4, 6, 9}, {6, 6, 9}};

using SkillCooldownTest = SkillFixture;

// Presses the button at the start, in the middle and after the end of the cooldown. The stock of 2
// must go to 1, stay there, and reach 0 only with the third press.
TEST_F(SkillCooldownTest, TwoTapsWithinTheCooldownFireOnce) {
    Open({.removeone = 2}, kCooldownBoard);
    Press("SkillRemoveOne");
    ASSERT_EQ(AppInitInfo::destoryOne, 1);
    Button* b = ButtonOf("SkillRemoveOne");
    Image* fill = CoolDownFillOf("SkillRemoveOne");
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(b->interactable);
    EXPECT_GT(fill->fillAmount, 0.95f);

    // The fill drops from 1 to 0 over 1.2 s, so after 0.6 s it stands at 1 - 0.6 / 1.2 = 0.5.
    Step(36);  // 0.6 s in: the fill is about half way
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.05f);
    Press("SkillRemoveOne");
    EXPECT_EQ(AppInitInfo::destoryOne, 1) << "the second tap fired the skill again";

    // Makes 1.3 s since the first press, just past the cooldown.
    StepSeconds(0.7f);
    EXPECT_TRUE(b->interactable);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    Press("SkillRemoveOne");
    EXPECT_EQ(AppInitInfo::destoryOne, 0);
}

TEST_F(SkillCooldownTest, AnotherSkillsRefreshDoesNotCutTheCooldownShort) {
    // Below 100 bricks every press refreshes the whole bar.
    Open({.bricks = 50, .rocket = 2, .removeone = 2}, kCooldownBoard);
    Press("SkillRemoveOne");
    // Ten frames are about 0.17 s, so the first button still has roughly a second to wait when the
    // rocket's press refreshes the bar.
    Step(10);
    Press("SkillRocket");
    EXPECT_EQ(AppInitInfo::rocketNum, 1);
    EXPECT_FALSE(ButtonOf("SkillRemoveOne")->interactable);
    Press("SkillRemoveOne");
    EXPECT_EQ(AppInitInfo::destoryOne, 1);
}

TEST_F(SkillCooldownTest, ExtraBallsStayDisabledUntilTheTurnEnds) {
    Open({.balls = 2}, kCooldownBoard);
    ASSERT_EQ(PlayGameControll::totalBall, 30);
    Press("SkillBalls");
    EXPECT_TRUE(OptionsControl::isClickBallsButton);
    EXPECT_TRUE(c->isTempAddBall);
    // Longer than the 1.2 s cooldown, so a button still disabled afterwards is held by the balls
    // in use and not by the cooldown.
    StepSeconds(2.0f);
    EXPECT_EQ(PlayGameControll::totalBall, 90);
    Button* b = ButtonOf("SkillBalls");
    EXPECT_EQ(StockOf("SkillBalls")->text, "x1");
    EXPECT_FALSE(b->interactable) << "stock is left, but the tripled volley has not been fired";

    bar->initUI();  // a level-wide refresh must not bring it back either
    EXPECT_FALSE(b->interactable);
    // Calling the handler directly bypasses the disabled button. The handler must refuse by
    // itself, or the stock would fall to 0 and the balls would triple again.
    bar->ButtonVideoBalls();
    EXPECT_EQ(AppInitInfo::tempAddBallNum, 1);
    EXPECT_EQ(PlayGameControll::totalBall, 90);

    // Ending the turn clears the in-use flag, re-enables the button for the remaining stock and
    // brings the 90 balls back to 30.
    EndVolley();
    EXPECT_FALSE(OptionsControl::isClickBallsButton);
    EXPECT_TRUE(b->interactable);
    EXPECT_EQ(PlayGameControll::totalBall, 30);
}

struct UsableCase {
    const char* name;
    int stock;   // of that skill (all five set alike)
    int bricks;
    bool ballsInUse;
    bool usable;
};

// A skill is usable with stock left or with at least 100 bricks: with no stock, 99 bricks fail and
// 100 pass. Balls are also refused while a tripled volley is in use, even with stock and 500
// bricks. An unknown name is refused and logged, whatever the numbers.
TEST(SkillUsable, EndOfCooldownRuleBySkillName) {
    const UsableCase cases[] = {
        {"rocket", 1, 0, false, true},      {"rocket", 0, 99, false, false},  {"rocket", 0, 100, false, true},
        {"balls", 1, 0, false, true},       {"balls", 1, 500, true, false},   {"balls", 0, 100, false, true},
        {"balls", 0, 99, false, false},     {"upobject", 0, 90, false, false}, {"upobject", 0, 100, false, true},
        {"removeone", 0, 80, false, false}, {"removeone", 3, 0, false, true}, {"removetwo", 0, 100, false, true},
        {"removetwo", 0, 0, false, false},  {"laser", 5, 500, false, false},
    };
    for (const UsableCase& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " stock " + std::to_string(k.stock) + " bricks " +
                     std::to_string(k.bricks));
        AppInitInfo::rocketNum = AppInitInfo::tempAddBallNum = AppInitInfo::moveUpOne = AppInitInfo::destoryOne =
            AppInitInfo::destoryTwo = k.stock;
        AppInitInfo::bricks = k.bricks;
        OptionsControl::isClickBallsButton = k.ballsInUse;
        // A new capture for each case, so a message logged for one name cannot count for another.
        LogCapture log;
        EXPECT_EQ(Skill::Usable(k.name), k.usable);
        EXPECT_EQ(log.Contains("unknown skill"), std::string(k.name) == "laser");
    }
    // These values are static and this test has no fixture to reset them, so it restores them
    // itself for the tests that follow.
    AppInitInfo::ResetToProcessStart();
    OptionsControl::isClickBallsButton = false;
}

}  // namespace
}  // namespace bv::test
