#include "scenes/MenuScenes.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "profile/Bootrap.h"
#include "scenes/AdObjects.h"
#include "scenes/HomePanels.h"
#include "scenes/SceneIndex.h"
#include "scenes/ServicePanels.h"
#include "scenes/ShopPanel.h"
#include "scenes/UiBuild.h"
#include "screens/ControlSound.h"
#include "screens/HomeBuyBall.h"
#include "services/RemoteSettingsHandler.h"

namespace bv {

void BuildLaunchScene() {
    GameObject::Create("Bootrap")->AddComponent<Bootrap>();
    // Every screen holds its own remote settings, so the start-up adverts obey the switches too.
    GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
    if (!ControlSound::instance) ControlSound::Create();
    BuildAdObjects();
    BuildServiceObjects();
}

void BuildHomeScene() {
    GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
    GameObject* cam = GameObject::Create("Main Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 9.6f;
    camera->backgroundColor = Color{0.05f, 0.07f, 0.15f, 1};

    Canvas* canvas = ui::MakeCanvas("HomeCanvas", 0);
    Transform* root = &canvas->transform();
    ui::MakeText("Title", root, "BRICK VOLLEY", {0, 420}, {1000, 160}, 110, Color::FromBytes(255, 214, 90))
        ->raycastTarget = false;
    const int unlocked = PlayerPrefs::Instance().GetInt("b");
    const std::string caption = "Play  -  Stage " + std::to_string(unlocked < 1 ? 1 : unlocked);
    ui::MakeButton("ButtonPlay", root, "ui/button_green", {0, -100}, {560, 170},
                   [] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       // As a level button does: the newest unlocked level.
                       const int b = PlayerPrefs::Instance().GetInt("b");
                       PlayGameControll::levelPlaying = b < 1 ? 1 : b;
                       SceneManager::LoadSceneAsync(scenes::kPlay);
                   },
                   caption, 60);

    // The skin shop sits on its own canvas above the home screen.
    Canvas* shopCanvas = ui::MakeCanvas("HomeShopCanvas", 5);
    GameObject* shopRoot = nullptr;
    GameObject* shopBox = ui::MakePanel("homeBuyBall", &shopCanvas->transform(), {900, 1400}, &shopRoot);
    shopRoot->SetActive(false);
    BuildShopPanel(shopRoot, shopBox);
    Button* shopButton = ui::MakeButton("ButtonHomeShop", root, "ui/shop", {0, -330}, {130, 130}, nullptr);
    auto* homeShop = shopButton->gameObject().AddComponent<HomeBuyBall>();
    homeShop->button = shopButton;
    homeShop->obj = shopRoot;

    BuildHomePanels(root);
    BuildUpdatePanel(root);
}

}  // namespace bv
