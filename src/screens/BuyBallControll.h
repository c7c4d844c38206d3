#pragma once
// One item of the ball skin shop: a single button whose label and background
// show whether the skin is in use, owned, or for sale at its price (dimmed
// while the balance is short of it). A press selects an owned skin; on a skin
// for sale the first press asks ("BUY?") and a second press within a few
// seconds buys and selects it; too few bricks says how many are missing.
// Every refresh request (AppInitInfo::updateButton) is drawn by every item,
// on both screens, whatever the order objects update in.
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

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
    // How long a "BUY?" waits for its second press (unscaled seconds).
    static constexpr double kConfirmSeconds = 4.0;
    // Whether `which` waits for the press that buys it.
    static bool Confirming(int32_t which);

    void SetButtonState();
    static bool IsAready(int32_t which);
    void SetSprite(const Sprite* sprite);
    void BuyBall();
    void UpDateBrickNum();

    std::string_view TypeName() const override { return "BuyBallControll"; }

protected:
    void Start() override;
    void OnEnable() override;
    // Closing the shop answers a pending "BUY?" with no.
    void OnDisable() override { confirming_ = 0; }
    void Update() override;

private:
    Routine ClearUpdateButton();
    void SetLook(bool dimmed, Color ink);

    static inline int32_t confirming_ = 0;
    static inline double confirmUntil_ = 0;
    bool shownConfirm_ = false;

    bool clearPending_ = false;
    // The refresh request last drawn (AppInitInfo::updateButton's count).
    uint64_t drawnFor_ = 0;
    bool started_ = false;
};

}  // namespace bv
