/*
 * Sets up a play screen with chosen skill stocks and bricks, and gives tests ways to press skill
 * buttons and inspect their parts. Open has to come first: it stores the profile, writes and loads
 * the level, and fills in the controller and the bar that the other steps use. Press then starts a
 * skill, and WaitSkillTurn carries the game on until that skill's turn is over. The lookups go by
 * object name, a skill's button name plus a suffix for its parts.
 */
#include "skills/SkillFixture.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/SkillBar.h"
#include "skills/OptionsControl.h"
#include "turn/ControlEndgame.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {

// The keys are the same preference names that Open writes, so a renamed key has to change in both
// places.
const SkillRow kSkillRows[5] = {
    {"SkillRocket", "rocket_num", 100},   {"SkillBalls", "temp_add_ball_num", 100},
    {"SkillUpObject", "move_up_one", 80}, {"SkillRemoveOne", "destory_one", 80},
    {"SkillRemoveTwo", "destory_two", 100},
};

void SkillFixture::SetUp() {
    TurnFixture::SetUp();
    OptionsControl::isClickBallsButton = false;
    // A win left over from an earlier test would pay its reward when the
    // end panel is built.
    ControlEndgame::win = false;
}

void SkillFixture::TearDown() {
    TurnFixture::TearDown();
    OptionsControl::isClickBallsButton = false;
}

void SkillFixture::Open(const Profile& p, const std::vector<BrickAt>& bricks) {
    // The preferences are stored before OpenPlay so that the stocks are in place when the play
    // screen starts.
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("brick_number", p.bricks);
    prefs.SetInt("rocket_num", p.rocket);
    prefs.SetInt("temp_add_ball_num", p.balls);
    prefs.SetInt("move_up_one", p.upobject);
    prefs.SetInt("destory_one", p.removeone);
    prefs.SetInt("destory_two", p.removetwo);

    // Nine rows of nine cells, so row and slot must each be 0 to 8. A brick {4, 1, 30} puts code 1
    // and number 30 at index 37; a second brick in the same cell replaces the first.
    std::vector<int> codes(81, 0), numbers(81, 0);
    for (const BrickAt& b : bricks) {
        codes[static_cast<size_t>(b.row * 9 + b.slot)] = 1;
        numbers[static_cast<size_t>(b.row * 9 + b.slot)] = b.number;
    }
    WriteLevel(2, LevelText(codes, numbers));
    c = OpenPlay(2);
    ASSERT_NE(c, nullptr);
    // The play scene builds the bar once it is wired in; until then, add it.
    if (!OptionsControl::instance) {
        GameObject* canvas = GameObject::Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        BuildSkillBar(&canvas->transform());
        Step();  // the cooldowns bind to their buttons when they start
    }
    bar = OptionsControl::instance;
    ASSERT_NE(bar, nullptr);

}

Button* SkillFixture::ButtonOf(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->GetComponent<Button>() : nullptr;
}

// Also finds hidden objects, unlike ButtonOf, so a test can read a label that the bar has switched
// off. Returns null if the object or its Text is missing.
Text* SkillFixture::StockOf(const std::string& name) {
    GameObject* go = GameObject::FindIncludingInactive(name + "Stock");
    return go ? go->GetComponent<Text>() : nullptr;
}

GameObject* SkillFixture::BadgeOf(const std::string& name) {
    return GameObject::FindIncludingInactive(name + "Badge");
}

Image* SkillFixture::BadgeImageOf(const std::string& name) {
    GameObject* go = BadgeOf(name);
    return go ? go->GetComponent<Image>() : nullptr;
}

Text* SkillFixture::PriceOf(const std::string& name) {
    GameObject* go = GameObject::FindIncludingInactive(name + "Price");
    return go ? go->GetComponent<Text>() : nullptr;
}

Image* SkillFixture::IconOf(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->GetComponent<Image>() : nullptr;
}

Image* SkillFixture::CoolDownFillOf(const std::string& name) {
    GameObject* go = GameObject::Find(name + "CoolDown");
    return go ? go->GetComponent<Image>() : nullptr;
}

void SkillFixture::Press(const std::string& name) {
    Click(name);
    Step();
}

void SkillFixture::WaitSkillTurn() {
    // Both flags must be clear, since the rocket can land before its turn ends. The limit of 900
    // frames is 15 s of game time.
    ASSERT_TRUE(StepUntil([&] { return !bar->rocket_move && !PlayGameControll::isRocket; }, 900))
        << "the skill's turn never ended";
    Settle();
}

}  // namespace bv::test
