/*
 * Builds the scrolling level map of the home screen and a hidden loading panel on a canvas of its
 * own. BuildHomeMap sets up a list that calls BuildMapRow when it needs a row, and BuildMapRow
 * fills the row's slots through BuildLevelButton. Rows are made without a level number;
 * MapRow::Show receives the row index later, so one row object can serve different indexes. The
 * panelLoading pointer travels down through all three to each SelectLevel.
 */
#include "scenes/HomeMap.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/HomeLayout.h"
#include "scenes/UiBuild.h"
#include "screens/Loading.h"
#include "screens/MapRow.h"
#include "screens/SelectLevel.h"

namespace bv {
namespace {

SelectLevel* BuildLevelButton(Transform* row, int slot, GameObject* panelLoading) {
    using namespace home;
    // Slot 2 is the row's centre: slots 0 to 4 land at x = -400, -200, 0, 200 and 400.
    const float x = kButtonStep * static_cast<float>(slot - 2);
    // The glow sits behind the button, so it is made first.
    Image* glow = ui::MakeImage("effect", row, "ui/level_glow", {x, kButtonY}, kGlowSize);
    glow->raycastTarget = false;
    glow->gameObject().SetActive(false);

    Button* button = ui::MakeButton("Level", row, "ui/level_button", {x, kButtonY}, kLevelButtonSize, nullptr);
    auto* sl = button->gameObject().AddComponent<SelectLevel>();
    sl->panelLoading = panelLoading;
    sl->button = button;
    sl->effect = &glow->gameObject();
    sl->txtLevel = ui::MakeText("txtLevel", &button->transform(), "", {0, 4}, {160, 90}, kLevelFont);
    sl->imgLock = ui::MakeImage("imgLock", &button->transform(), "ui/lock", kLockAt, kLockSize);
    sl->imgLock->raycastTarget = false;
    sl->starOn = Resources::LoadSprite("ui/star_on");
    sl->starOff = Resources::LoadSprite("ui/star_off");
    for (int i = 0; i < 3; ++i) {
        // Stars are children of the button, so the button's own offset is taken off: -88 - 22 =
        // -110 from the button is -88 from the row's centre.
        Image* star = ui::MakeImage("star" + std::to_string(i + 1), &button->transform(), "ui/star_off",
                                    {kStarStep * static_cast<float>(i - 1), kStarY - kButtonY}, kStarSize);
        star->raycastTarget = false;
        star->preserveAspect = true;
        sl->stars[static_cast<size_t>(i)] = star;
    }
    button->onClick.Subscribe([sl] { sl->Level(); }, sl);
    return sl;
}

GameObject* BuildMapRow(Transform* parent, GameObject* panelLoading) {
    GameObject* row = ui::MakeGroup("MapRow", parent, {0, 0}, {home::kMapWidth, home::kRowHeight});
    // The row is handed back still inactive; nothing here switches it on.
    row->SetActive(false);
    auto* mapRow = row->AddComponent<MapRow>();
    for (int slot = 0; slot < MapRow::kButtons; ++slot)
        mapRow->selectLevel[static_cast<size_t>(slot)] = BuildLevelButton(&row->transform(), slot, panelLoading);
    return row;
}

}  // namespace

RecyclingScrollList* BuildHomeMap(Transform* homeCanvas, GameObject* panelLoading) {
    using namespace home;
    // The height is relative to the stretched anchors: on a 1920-high canvas it is 1920 - 820 =
    // 1100, and the shift of 110 up leaves 520 free below and 300 above.
    UIRect* view = UIRect::Create("LevelMap", homeCanvas, {0, (kBottomBand - kTopBand) * 0.5f},
                                  {kMapWidth, -(kTopBand + kBottomBand)});
    view->anchorMin = {0.5f, 0};
    view->anchorMax = {0.5f, 1};
    GameObject& go = view->gameObject();
    // Kept inactive until the row size, count and both callbacks are set, so the list does not
    // start half configured.
    go.SetActive(false);
    auto* list = go.AddComponent<RecyclingScrollList>();
    list->rowHeight = kRowHeight;
    list->rowCount = MapRow::RowsFor(SelectLevel::levelCount);
    // The pointer is captured by value and used whenever a row is made, so the panel must outlive
    // the list.
    list->makeRow = [panelLoading](Transform* parent) { return BuildMapRow(parent, panelLoading); };
    list->updateRow = [](GameObject& row, int index) {
        if (auto* r = row.GetComponent<MapRow>()) r->Show(index);
    };
    go.SetActive(true);
    return list;
}

GameObject* BuildLoadingPanel() {
    Canvas* canvas = ui::MakeCanvas("LoadingCanvas", 20);
    GameObject* root = nullptr;
    GameObject* box = ui::MakePanel("panelLoading", &canvas->transform(), {640, 260}, &root);
    root->SetActive(false);
    root->AddComponent<Loading>();
    ui::MakeText("loadingText", &box->transform(), "Loading...", {0, 0}, {600, 120}, 64)->raycastTarget = false;
    // Returns the root that carries Loading, not the inner box, so activating it shows the whole
    // panel.
    return root;
}

}  // namespace bv
