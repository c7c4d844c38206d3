#include "scenes/ServicePanels.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/services/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiBuild.h"
#include "screens/BackDeviceGame.h"
#include "screens/BackDeviceStart.h"
#include "screens/ControlSound.h"
#include "services/AdsItem.h"
#include "services/MoreAppController.h"
#include "services/NotificationSystem.h"

namespace bv {
namespace {

struct TilePlace {
    Vector2 centre;
    Vector2 size;
    Vector2 title;  // the caption's centre, beside or under the tile
    float titleWidth;
};

// Index 0 the big banner, 1 and 2 the small tiles, 3 the featured app (its
// title and description to its right).
constexpr TilePlace kTiles[] = {
    {{0, 350}, {860, 380}, {0, 125}, 820},
    {{-220, -90}, {400, 360}, {-220, -305}, 380},
    {{220, -90}, {400, 360}, {220, -305}, 380},
    {{-300, -455}, {200, 200}, {110, -455}, 560},
};
// The picture keeps this far inside its frame, so square corners stay
// within the frame's rounded ones.
constexpr float kPictureInset = 26;

AdsItem* MakeTile(Transform* box, int index) {
    const TilePlace& place = kTiles[index];
    const std::string n = std::to_string(index);
    GameObject* group = ui::MakeGroup("MoreAppTile" + n, box, place.centre, place.size);
    auto* tile = group->AddComponent<AdsItem>();
    tile->imageindex = index;
    Transform* t = &group->transform();
    ui::MakeImage("MoreAppFrame" + n, t, "ui/panel", {0, 0}, place.size, Color{0.6f, 0.7f, 1.0f, 0.35f})
        ->raycastTarget = false;
    Button* picture = ui::MakeButton("MoreAppImage" + n, t, {}, {0, 0},
                                     {place.size.x - 2 * kPictureInset, place.size.y - 2 * kPictureInset},
                                     [tile] { tile->ImageClick(); });
    tile->AppImage = picture->gameObject().GetComponent<Image>();
    tile->AppImage->preserveAspect = true;
    tile->AppImage->color = Color{1, 1, 1, 0};  // nothing to show until the picture arrives
    Image* spinner = ui::MakeImage("MoreAppLoading" + n, t, "ui/circle", {0, 0}, {120, 120});
    spinner->raycastTarget = false;
    tile->Loading = &spinner->gameObject();
    Image* badge = ui::MakeImage("MoreAppDownload" + n, t, "ui/next", {place.size.x * 0.5f - 50, -place.size.y * 0.5f + 50},
                                 {80, 80});
    badge->raycastTarget = false;
    tile->download = &badge->gameObject();
    tile->download->SetActive(false);
    // Captions sit in the box, outside the tile group's own rectangle.
    const bool featured = index == 3;
    tile->AppTitle = ui::MakeText("MoreAppTitle" + n, box, "", place.title, {place.titleWidth, 60}, featured ? 48 : 38);
    if (featured) {
        tile->AppTitle->alignment = TextAlign::Left;
        // The description runs the panel's width under the featured row.
        tile->AppDescription = ui::MakeText("MoreAppDescription" + n, box, "", {0, -592}, {860, 46}, 32,
                                            Color::FromBytes(210, 218, 245));
        tile->AppDescription->style = FontStyle::Regular;
    }
    return tile;
}

}  // namespace

void BuildServiceObjects() {
    GameObject* loader = GameObject::Create("MoreAppController", false);
    auto* controller = loader->AddComponent<MoreAppController>();
    controller->AppID = Settings::Instance().GetString("moreApps.appId");
    controller->pictureLimits.maxBytes = static_cast<std::size_t>(
        std::max(1, Settings::Instance().GetInt("moreApps.maxPictureBytes", 2 << 20)));
    controller->pictureLimits.maxSide = std::max(1, Settings::Instance().GetInt("moreApps.maxPictureSide", 2048));

    // The panel goes wherever the loader goes: its canvas survives scene changes too.
    Canvas* canvas = ui::MakeCanvas("MoreAppCanvas", 20);
    GameObject::DontDestroyOnLoad(&canvas->gameObject());
    GameObject* root = nullptr;
    GameObject* box = ui::MakePanel("SmartMoreApp", &canvas->transform(), {940, 1560}, &root);
    root->SetActive(false);
    controller->SmartMoreApp = root;
    Transform* b = &box->transform();
    ui::MakeText("MoreAppTitle", b, "More games", {0, 640}, {800, 110}, 66)->raycastTarget = false;
    for (int i = 0; i < 4; ++i) controller->adsItems.push_back(MakeTile(b, i));
    ui::MakeButton("ButtonCloseMoreApp", b, "ui/button_grey", {0, -690}, {360, 110},
                   [] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       MoreAppController::HideSmartMoreApp();
                       // The back key would otherwise close a panel that is no longer there.
                       if (BackDeviceGame::status == 1) BackDeviceGame::status = 0;
                       if (BackDeviceStart::status == 2) BackDeviceStart::status = 0;
                   },
                   "Close", 50);
    loader->SetActive(true);

    GameObject* notify = GameObject::Create("NotificationSystem", false);
    notify->AddComponent<ToolsExtend::NotificationSystem>()->LoadFromSettings();
    notify->SetActive(true);
}

}  // namespace bv
