/*
 * Builds the daily sign-in panel: ten day tiles, the claim and video buttons, and one hidden popup
 * per kind of reward. BuildSignInPanel hides the root before adding DailyLoginControll, then
 * stores the tiles, buttons and popups in that component's fields. The texts and icons are display
 * only. The returned root is still inactive, so the caller decides when it opens.
 */
#include "scenes/SignInPanel.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiBuild.h"
#include "screens/DailyLoginControll.h"

namespace bv {
namespace {

// Layout inside the 980 x 1500 box (centre origin, y up): three rows of
// tiles; days 7 and 10 take two columns.
constexpr Vector2 kBox{980, 1500};
constexpr float kColumnStep = 230;
constexpr float kFirstColumnX = -345;
// Rows are 270 apart and tiles 250 high, which leaves a gap of 20. Columns leave the same gap,
// with a step of 230 and a width of 210.
constexpr float kRowY[3] = {370, 100, -170};
constexpr Vector2 kSmallTile{210, 250};
constexpr Vector2 kLargeTile{440, 250};
constexpr Vector2 kRewardIcon{96, 96};
constexpr Vector2 kMark{84, 84};
constexpr float kButtonsY = -440;
constexpr Vector2 kButtonSize{400, 130};
constexpr Vector2 kPopupBox{620, 560};

// One tile's icon and amount text. The table of these is indexed by day - 1, and
// DailyLoginControll::kDays is the number of days, not this table.
struct DayLook {
    const char* icon;
    const char* amount;
};

// What each day gives, as the tile shows it.
constexpr DayLook kDays[DailyLoginControll::kDays] = {
    {"skills/rocket", "x2"},     {"ui/brick_coin", "x100"}, {"skills/remove_two", "x2"}, {"skills/extra_balls", "x2"},
    {"ui/brick_coin", "x200"},   {"skills/remove_one", "x2"}, {"ui/brick_coin", "x300"}, {"skills/remove_two", "x3"},
    {"skills/rocket", "x3"},     {"ui/brick_coin", "x300"},
};

// Takes a day counted from 1 and returns the tile's centre inside the box.
Vector2 TileCentre(int day) {
    // Row A: days 1-4; row B: 5, 6 and the large 7; row C: 8, 9 and the large 10.
    if (day <= 4) return {kFirstColumnX + kColumnStep * static_cast<float>(day - 1), kRowY[0]};
    const int row = day <= 7 ? 1 : 2;
    const int first = row == 1 ? 5 : 8;
    const int column = day - first;
    // A large tile covers columns 2 and 3, so its centre lies halfway between them: -345 + 230 *
    // 2.5 = 230. At 440 wide it spans 10 to 450, ending level with day 4 above it.
    if (column == 2) return {kFirstColumnX + kColumnStep * 2.5f, kRowY[row]};
    return {kFirstColumnX + kColumnStep * static_cast<float>(column), kRowY[row]};
}

// Builds one tile and registers its background and check mark with the panel. `day` must be from 1
// to DailyLoginControll::kDays, because day - 1 indexes both the look table and the panel's
// arrays.
void BuildTile(Transform* box, int day, DailyLoginControll& panel) {
    const bool large = day == 7 || day == 10;
    const std::string n = std::to_string(day);
    Image* bg = ui::MakeImage("day" + n + "BG", box, DailyLoginControll::ClaimedBackground(day), TileCentre(day),
                              large ? kLargeTile : kSmallTile);
    bg->raycastTarget = false;
    Transform* t = &bg->transform();
    ui::MakeText("day" + n + "Title", t, "Day " + n, {0, 92}, {200, 50}, 36);
    const DayLook& look = kDays[day - 1];
    if (day == 10) {
        // Everything at once: one of each skill and 300 bricks.
        const char* icons[] = {"skills/rocket", "skills/remove_two", "skills/extra_balls", "skills/remove_one",
                               "ui/brick_coin"};
        // Five icons 80 apart run from x = -160 to 160, centred on the tile. At 72 wide they leave
        // gaps of 8.
        for (int i = 0; i < 5; ++i)
            ui::MakeImage("day10Icon" + std::to_string(i), t, icons[i], {-160.0f + 80.0f * static_cast<float>(i), 8},
                          {72, 72})->raycastTarget = false;
        ui::MakeText("day10Amount", t, "x1 each, 300 bricks", {0, -80}, {420, 50}, 32);
    } else {
        Image* icon = ui::MakeImage("day" + n + "Icon", t, look.icon, {0, 8}, kRewardIcon);
        icon->raycastTarget = false;
        icon->preserveAspect = true;
        ui::MakeText("day" + n + "Amount", t, look.amount, {0, -80}, {200, 50}, 40);
    }
    // The offset keeps the mark inside the tile's right edge: on a small tile 62 + 42 = 104
    // against a half width of 105, on a large one 170 + 42 = 212 against 220. It starts hidden.
    Image* mark = ui::MakeImage("day" + n + "Select", t, "ui/check", {large ? 170.0f : 62.0f, 30}, kMark);
    mark->raycastTarget = false;
    mark->gameObject().SetActive(false);
    panel.dayBG[static_cast<size_t>(day - 1)] = bg;
    panel.daySelect[static_cast<size_t>(day - 1)] = mark;
}

// The whole popup is one button, so a tap anywhere on it can collect. It is built hidden and
// without a callback, and the caller keeps the returned pointer.
Button* BuildPopup(Transform* box, const char* name, const char* icon, const char* number, const char* caption) {
    Button* popup = ui::MakeButton(name, box, "ui/panel", {0, 0}, kPopupBox, nullptr);
    Transform* p = &popup->transform();
    ui::MakeText(std::string(name) + "Title", p, caption, {0, 200}, {560, 70}, 48);
    ui::MakeImage(std::string(name) + "Icon", p, icon, {0, 40}, {170, 170})->raycastTarget = false;
    // Unlike its siblings, this child has no popup prefix: it is called "number" in each popup, so
    // a search by that name has to start from the popup itself.
    ui::MakeText("number", p, number, {0, -110}, {520, 100}, 84, Color::FromBytes(255, 214, 90));
    ui::MakeText(std::string(name) + "Hint", p, "Tap to collect", {0, -215}, {520, 50}, 34);
    popup->gameObject().SetActive(false);
    return popup;
}

}  // namespace

GameObject* BuildSignInPanel() {
    Canvas* canvas = ui::MakeCanvas("SignInCanvas", 8);
    GameObject* root = nullptr;
    GameObject* boxObject = ui::MakePanel("panelSignIn", &canvas->transform(), kBox, &root);
    root->SetActive(false);  // the behaviour wakes when the panel first opens
    auto* panel = root->AddComponent<DailyLoginControll>();
    Transform* box = &boxObject->transform();
    ui::MakeText("signInTitle", box, "Daily Sign-in", {0, 640}, {700, 100}, 68)->raycastTarget = false;
    panel->close = ui::MakeButton("SignInClose", box, "ui/close", {420, 640}, {96, 96}, nullptr);
    // Days count from 1 and the bound is inclusive, so each day's slot in dayBG and daySelect gets
    // filled.
    for (int day = 1; day <= DailyLoginControll::kDays; ++day) BuildTile(box, day, *panel);
    panel->get = ui::MakeButton("SignInGet", box, "ui/button_green", {-215, kButtonsY}, kButtonSize, nullptr,
                                "Claim", 56);
    // Made without a caption because the icon and the "+100" text are added as separate children,
    // side by side.
    panel->watchVideo = ui::MakeButton("SignInVideo", box, "ui/button_blue", {215, kButtonsY}, kButtonSize, nullptr);
    ui::MakeImage("SignInVideoIcon", &panel->watchVideo->transform(), "ui/video", {-110, 0}, {80, 80})
        ->raycastTarget = false;
    ui::MakeText("SignInVideoCaption", &panel->watchVideo->transform(), "+100", {45, 0}, {240, 100}, 56);
    ui::MakeText("signInHint", box, "A new day every 48 hours", {0, -570}, {860, 60}, 34)->raycastTarget = false;

    // The popups are children of the box, so hiding the panel root hides an open popup too. They
    // share the box's centre and would overlap if several were shown at once.
    panel->awardRocket = BuildPopup(box, "awardRocket", "skills/rocket", "x2", "Rockets");
    panel->awardBricks = BuildPopup(box, "awardBricks", "ui/brick_coin", "x100", "Bricks");
    panel->awardRemoveTwo = BuildPopup(box, "awardRemoveTwo", "skills/remove_two", "x2", "Row and column");
    panel->awardRemoveOne = BuildPopup(box, "awardRemoveOne", "skills/remove_one", "x2", "Column");
    panel->awardAddBall = BuildPopup(box, "awardAddBall", "skills/extra_balls", "x2", "Extra balls");
    panel->awardAll = BuildPopup(box, "awardAll", "ui/complete", "All x1 + 300", "Day 10 bundle");
    return root;
}

}  // namespace bv
