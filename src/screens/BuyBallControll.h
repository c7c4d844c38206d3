#pragma once
// One item of the ball skin shop: a single button whose label and background
// show whether the skin is in use, owned, or for sale at its price. A press
// buys (when the balance allows) and selects the skin, or selects an owned one.
// Every refresh request (AppInitInfo::updateButton) is drawn by every item,
// on both screens, whatever the order objects update in.
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class Sprite;
class Text;

class BuyBallControll : public Behaviour {
public:
    // The item's button; its image shows the state background.
    Button* buyBtn = nullptr;
    // The skin this item sells, 1 to 15 (scene data).
    int32_t whichBall = 0;
    // The button's label: its child object named "Text", found at start-up.
    Text* btnName = nullptr;

    // Price in bricks of a skin, 0 outside 1..15 (skin 1 is never charged).
    static int32_t Price(int32_t which);

    void SetButtonState();
    static bool IsAready(int32_t which);
    void SetSprite(const Sprite* sprite);
    void BuyBall();
    void UpDateBrickNum();

    std::string_view TypeName() const override { return "BuyBallControll"; }

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    Routine ClearUpdateButton();

    bool clearPending_ = false;
    // The refresh request last drawn (AppInitInfo::updateButton's count).
    uint64_t drawnFor_ = 0;
    bool started_ = false;
};

}  // namespace bv
