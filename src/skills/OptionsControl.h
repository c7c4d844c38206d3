#pragma once
// The play screen's skill bar: five buttons (rocket, extra balls, move up,
// remove one column, remove a column and a row), each showing the player's
// stock ("x2") or, at 0 stock, a brick price badge. A press spends one unit
// of stock or the price and fires the skill. The rocket and the two removal
// skills are carried out here; extra balls and move up by the controller.
//
// One per play screen; `instance` is the live one (set when it becomes
// active). Build its object inactive, set the references, then activate it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class Button;
class GameObject;
class Image;
class Text;

class OptionsControl : public Behaviour {
public:
    static inline OptionsControl* instance = nullptr;
    // The extra-balls skill is in use for the coming volley; the controller
    // clears it when it restores the ball count at the end of that turn.
    static inline bool isClickBallsButton = false;

    // Prices in bricks, and the balance from which a skill at 0 stock is
    // offered at all (the 80-brick skills too).
    static constexpr int kPriceRocket = 100;
    static constexpr int kPriceBalls = 100;
    static constexpr int kPriceUpObject = 80;
    static constexpr int kPriceRemoveOne = 80;
    static constexpr int kPriceRemoveTwo = 100;
    static constexpr int kBuyFrom = 100;

    // ---- the bar (scene references)
    Button* rocket = nullptr;
    Button* video_balls = nullptr;
    Button* video_upobject = nullptr;
    Button* video_removeone = nullptr;
    Button* video_removetwo = nullptr;
    Text* num_rocket = nullptr;
    Text* num_balls = nullptr;
    Text* num_upobject = nullptr;
    Text* num_removeone = nullptr;
    Text* num_removetwo = nullptr;
    // Each button's own image; looked up when the bar becomes active.
    Image* icon_rocket = nullptr;
    Image* icon_video_balls = nullptr;
    Image* icon_video_upobject = nullptr;
    Image* icon_video_removeone = nullptr;
    Image* icon_video_removetwo = nullptr;
    // Price badges (an object with an image), shown at 0 stock.
    GameObject* logo_video_rocket = nullptr;
    GameObject* logo_video_balls = nullptr;
    GameObject* logo_video_upobject = nullptr;
    GameObject* logo_video_removeone = nullptr;
    GameObject* logo_video_removetwo = nullptr;
    Text* num_brick_rocket = nullptr;
    Text* num_brick_balls = nullptr;
    Text* num_brick_upobject = nullptr;
    Text* num_brick_removeone = nullptr;
    Text* num_brick_removetwo = nullptr;

    // ---- the effects
    GameObject* image_rocket = nullptr;  // the rocket picture (scene object)
    bool rocket_move = false;            // the rocket is flying
    Vector3 startPos;                    // where the picture took off
    Vector3 targetPos{0, 1, 0};
    float rocket_speed = 3;              // easing rate of the flight
    float minY = 0;                      // lowest brick row of the last column search

    // Refreshes the five buttons, in the table's order.
    void initUI();
    // The button-state rule for one skill.
    void SetRocketButton();
    void SetBallsButton();
    void SetUpObjectButton();
    void SetDestoryOneButton();
    void SetDestoryTwoButton();
    // Refreshes every button once the balance has dropped below 100.
    void CheckButton();

    // Press handlers (bound to the buttons).
    void ButtonRocket();
    void ButtonVideoBalls();
    void ButtonVideoUpObject();
    void ButtonVideoRemoveOne();
    void ButtonVideoRemoveTwo();

    // Fixed looks of the remove-two button.
    void hintRemoveTwoButton();
    void showRemoveTwoButton();
    void hintVideoRemoveTwoButton();
    void showVideoRemoveTwoButton();

    // Rocket: launch the picture; it flies in Update, bursts and lowers bricks.
    void MoveRocket();
    void showBoomEffect();
    Routine LowerBricks();
    // Blast one column of those with bricks, each with equal chance.
    void RandomDestoryColumn();
    // A random column, then the lowest row.
    void RandomDestoryTwo();

    std::string_view TypeName() const override { return "OptionsControl"; }

protected:
    // The column search's room, made with the scene (a board has nine columns).
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

private:
    enum class Kind { Rocket, Balls, UpObject, RemoveOne, RemoveTwo };
    // One skill's row of the table: its widgets, stock and price.
    struct Slot {
        Button* button;
        Text* num;
        Image* icon;
        GameObject* logo;
        Text* numBrick;
        int32_t& stock;
        const std::string& key;
        int price;
        const char* name;
    };
    Slot SlotOf(Kind kind);
    void SetButton(Kind kind);
    // Spends one unit of stock, or the price; false (logged, nothing spent)
    // when neither is there.
    bool Pay(Kind kind);
    // Enables a button unless its cooldown is still running, so no refresh of
    // the bar can let a second tap through within the cooldown.
    static void SetInteractable(Button* button, bool on);
    // The column blast; false when no brick is on the board.
    bool BlastRandomColumn();
    // The rocket's damage sweeps, kept under this object and lent again: each
    // takes itself away after its hit, and a sweep a frame is many.
    GameObject* Sweep();
    std::vector<GameObject*> sweeps_;
    std::vector<GameObject*> novas_;  // the rocket's bursts, shown again and again
    std::vector<float> columns_;  // the column search's list, kept with its room
};

}  // namespace bv
