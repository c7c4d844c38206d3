/*
 * Fills the skin shop panel with a title, a brick balance, a close button and a grid of skin
 * items. Each item is a button carrying a BuyBallControll that knows its button and skin number,
 * and the balance and close button go to a BuyBullBrickNum on the panel root. Callbacks are left
 * null here.
 */
#include "scenes/ShopPanel.h"

#include <string>

#include "actors/PoolerManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiBuild.h"
#include "screens/BuyBallControll.h"
#include "screens/BuyBullBrickNum.h"

namespace bv {
namespace {

// Layout inside the 900 x 1400 box (centre origin, y up): header strip on
// top, then five rows of three items.
constexpr int kSkins = 15;
constexpr int kColumns = 3;
constexpr float kColumnStep = 280;
constexpr float kFirstRowY = 360;
constexpr float kRowStep = 220;
constexpr Vector2 kItemSize{240, 200};

}  // namespace

void BuildShopPanel(GameObject* panelRoot, GameObject* box) {
    // With either pointer null nothing is built. Call this once per panel, since each call adds
    // another counter and set of items.
    if (!panelRoot || !box) return;
    Transform* b = &box->transform();
    ui::MakeText("shopTitle", b, "Ball skins", {0, 620}, {600, 100}, 66)->raycastTarget = false;

    auto* counter = panelRoot->AddComponent<BuyBullBrickNum>();
    // The balance reads coin first, then the number starting clear of it.
    ui::MakeImage("shopBrickCoin", b, "ui/brick_coin", {-90, 510}, {80, 80})->raycastTarget = false;
    counter->num = ui::MakeText("shopBrickNum", b, "0", {86, 510}, {240, 80}, 54);
    counter->num->alignment = TextAlign::Left;
    counter->close = ui::MakeButton("ButtonCloseShop", b, "ui/close", {380, 620}, {96, 96}, nullptr);

    for (int i = 0; i < kSkins; ++i) {
        const int skin = i + 1;
        // Columns map to -1, 0 and 1, which centres the grid. Skin 15 has i = 14, so column 2 and
        // row 4 place it at x = 280, y = 360 - 880 = -520.
        const Vector2 at{kColumnStep * static_cast<float>(i % kColumns - 1),
                         kFirstRowY - kRowStep * static_cast<float>(i / kColumns)};
        Button* btn = ui::MakeButton("BuyBall" + std::to_string(skin), b, "Skin/buy_ball_bg", at, kItemSize, nullptr);
        Image* ball = ui::MakeImage("skinBall" + std::to_string(skin), &btn->transform(),
                                    PoolerManager::SkinPath(skin), {0, 25}, {110, 110});
        ball->raycastTarget = false;
        ball->preserveAspect = true;
        // No field receives this label, so from the item it is reachable only as a child named
        // "Text".
        ui::MakeText("Text", &btn->transform(), "", {0, -65}, {220, 60}, 42);
        auto* item = btn->gameObject().AddComponent<BuyBallControll>();
        item->buyBtn = btn;
        item->whichBall = skin;
    }
}

}  // namespace bv
