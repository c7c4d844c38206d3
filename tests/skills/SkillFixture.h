#pragma once
// A play screen with the skill bar, a profile of the test's choosing and a
// one-screen level of plain bricks placed by grid row and slot.
#include <string>
#include <vector>

#include "turn/TurnFixture.h"

namespace bv {
class Button;
class GameObject;
class Image;
class OptionsControl;
class Text;
}  // namespace bv

namespace bv::test {

struct BrickAt {
    int row;   // grid row, 0 lowest
    int slot;  // column slot, 0 at the right
    int number;
};

// The five skills in the bar's order, as the tests name them.
struct SkillRow {
    const char* button;  // object name
    const char* key;     // stock preference key
    int price;
};
extern const SkillRow kSkillRows[5];

class SkillFixture : public TurnFixture {
protected:
    struct Profile {
        int bricks = 0;
        int rocket = 2, balls = 2, upobject = 2, removeone = 2, removetwo = 2;
    };

    void SetUp() override;
    void TearDown() override;

    // Stores the profile, writes level 2 from `bricks` and opens it.
    void Open(const Profile& profile, const std::vector<BrickAt>& bricks);

    static Button* ButtonOf(const std::string& name);
    static Text* StockOf(const std::string& name);
    static GameObject* BadgeOf(const std::string& name);
    static Image* BadgeImageOf(const std::string& name);
    static Text* PriceOf(const std::string& name);
    static Image* IconOf(const std::string& name);
    static Image* CoolDownFillOf(const std::string& name);
    // Presses a button by name and runs that frame.
    void Press(const std::string& name);
    // Runs until the turn a skill started has ended (isRocket cleared, no rocket flying).
    void WaitSkillTurn();

    OptionsControl* bar = nullptr;
};

}  // namespace bv::test
