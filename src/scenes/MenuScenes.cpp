/*
 * Assembles the launch scene and the home screen object by object. On the home screen, Play and
 * Classic work alike: they set PlayGameControll::levelPlaying and then show the shared loading
 * panel, which the level map receives too. The StartGame controller ties the screen together; it
 * is created inactive, collects its fields while the buttons and panels are built, and is
 * activated just before the map. The map is built last and calls back into the controller once it
 * has started.
 */
#include "scenes/MenuScenes.h"

#include <string>
#include <string_view>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RecyclingScrollList.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "profile/Bootrap.h"
#include "scenes/AdObjects.h"
#include "scenes/HomeLayout.h"
#include "scenes/HomeMap.h"
#include "scenes/HomePanels.h"
#include "scenes/SceneData.h"
#include "scenes/ServicePanels.h"
#include "scenes/ShopPanel.h"
#include "scenes/SignInPanel.h"
#include "scenes/UiBuild.h"
#include "screens/AutoResize.h"
#include "screens/ControlSound.h"
#include "screens/HomeBuyBall.h"
#include "screens/HomeSignIn.h"
#include "screens/LevelCount.h"
#include "screens/NoticeLine.h"
#include "screens/StartGame.h"
#include "profile/StoredProgress.h"
#include "services/RemoteSettingsHandler.h"
#include "turn/EndlessRun.h"
#include "platform/engine/Random.h"

namespace bv {
namespace {

// Pins the button to a height on its parent: 0 is the bottom edge and 1 the top, and the button's
// y then counts from that edge. Play, at y 400, therefore stays 400 above the bottom on taller
// phones.
void AnchorTo(Button* b, float anchorY) {
    UIRect* r = b->gameObject().GetComponent<UIRect>();
    r->anchorMin = r->anchorMax = {0.5f, anchorY};
}

// One of the bottom row's buttons with its caption under it.
Button* IconButton(Transform* root, const char* name, const char* sprite, int column, const char* caption) {
    using namespace home;
    // Columns run from 0 to 4 around the centre, giving x -410, -205, 0, 205 and 410. The outer
    // icons end at 485, inside the canvas half width of 540.
    const float x = kIconStep * static_cast<float>(column - 2);
    // No press handler is set here. Callers either subscribe to the returned button or hand it to
    // a behaviour such as HomeBuyBall.
    Button* b = ui::MakeButton(name, root, sprite, {x, kIconRowY}, kIconSize, nullptr);
    AnchorTo(b, 0);
    Text* t = ui::MakeText(std::string(name) + "Label", &b->transform(), caption, {0, -kIconCaptionDrop}, {200, 56}, 36);
    t->raycastTarget = false;
    return b;
}

}  // namespace

void BuildLaunchScene() {
    GameObject::Create("Bootrap")->AddComponent<Bootrap>();
    // Every screen holds its own remote settings, so the start-up adverts obey the switches too.
    GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
    // The sound object may already exist when this scene is built again, and a second one must not
    // be made.
    if (!ControlSound::instance) ControlSound::Create();
    BuildAdObjects();
    BuildServiceObjects();
}

void BuildHomeScene() {
    GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
    using namespace home;
    // Created inactive so that the camera size and the field width are in place before Camera and
    // AutoResize first run.
    GameObject* cam = GameObject::Create("Main Camera", false);
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = scene::kCameraOrthographicSize;
    camera->backgroundColor = Color{0.05f, 0.07f, 0.15f, 1};
    cam->AddComponent<AutoResize>()->expectedFieldWidth = scene::kViewHalfWidth;
    cam->SetActive(true);

    GameObject* panelLoading = BuildLoadingPanel();
    GameObject* controller = GameObject::Create("StartGame", false);
    auto* startGame = controller->AddComponent<StartGame>();
    startGame->urlMoregame = std::string(kUrlMoregame);
    startGame->panelLoading = panelLoading;
    // The classic button opens an endless run the way a level button opens a level.
    StartGame::classicMode = [panelLoading] {
        // classicMode is static and outlives the scene, so each build of the home screen has to
        // replace it with a handler that holds the current loading panel. The run is begun and the
        // level set before the panel appears, so whatever the panel sets off finds both ready.
        EndlessRun::Begin(static_cast<uint64_t>(Random::Range(0, 1 << 30)));
        PlayGameControll::levelPlaying = 1;  // the first level's starting balls
        panelLoading->SetActive(true);
    };

    Canvas* canvas = ui::MakeCanvas("HomeCanvas", 0);
    Transform* root = &canvas->transform();
    Text* title = ui::MakeText("Title", root, "BRICK VOLLEY", kTitle, {640, 120}, kTitleFont, Color::FromBytes(255, 214, 90));
    title->gameObject().GetComponent<UIRect>()->anchorMin = title->gameObject().GetComponent<UIRect>()->anchorMax = {0.5f, 1};

    // The newest level at one press, as its map button would.
    const int newest = PlayableLevel(progress::UnlockedLevel(0));
    // `newest` is worked out once and copied into the handler, so the caption and the level that
    // opens agree. Both stay fixed until the home screen is built again.
    Button* play = ui::MakeButton("ButtonPlay", root, "ui/button_green", kPlayButton, kPlayButtonSize,
                                  [panelLoading, newest] {
                                      ControlSound::Play(&ControlSound::PlaySoundButton);
                                      PlayGameControll::levelPlaying = newest;
                                      panelLoading->SetActive(true);
                                  },
                                  "Play  -  Stage " + std::to_string(newest), 58);
    AnchorTo(play, 0);

    // The skin shop sits on its own canvas above the home screen.
    Canvas* shopCanvas = ui::MakeCanvas("HomeShopCanvas", 5);
    // Order 5 places the shop between the home canvas at 0 and the settings and quit panels at 10.
    GameObject* shopRoot = nullptr;
    GameObject* shopBox = ui::MakePanel("homeBuyBall", &shopCanvas->transform(), {900, 1400}, &shopRoot);
    shopRoot->SetActive(false);
    BuildShopPanel(shopRoot, shopBox);
    Button* shopButton = IconButton(root, "ButtonHomeShop", "ui/shop", 0, "Shop");
    auto* homeShop = shopButton->gameObject().AddComponent<HomeBuyBall>();
    homeShop->button = shopButton;
    homeShop->obj = shopRoot;

    GameObject* signInPanel = BuildSignInPanel();
    Button* signIn = IconButton(root, "HomeSignIn", "ui/sign_in", 1, "Daily");
    auto* homeSignIn = signIn->gameObject().AddComponent<HomeSignIn>();
    homeSignIn->button = signIn;
    homeSignIn->obj = signInPanel;

    Button* classic = IconButton(root, "ButtonClassic", "ui/button_round_blue", 2, "Classic");
    classic->onClick.Subscribe([startGame] { startGame->ButtonClassic(); });
    // The sign is a separate text lying over the round button, so it must let touches through to
    // it.
    ui::MakeText("ButtonClassicSign", &classic->transform(), "\u221E", {0, 6}, kIconSize, 96)->raycastTarget = false;
    IconButton(root, "ButtonMoreGame", "ui/more_games", 3, "More")->onClick.Subscribe([startGame] {
        startGame->ButtonMoreGame();
    });
    IconButton(root, "ButtonRate", "ui/rate", 4, "Rate")->onClick.Subscribe([startGame] { startGame->ButtonRate(); });

    BuildHomePanels(root, startGame);
    BuildUpdatePanel(root);
    // The brick counter of the update checker sits in the top band, under the title.
    for (const char* name : {"brickCoin", "textBrickNum"}) {
        GameObject* go = GameObject::Find(name);
        UIRect* r = go ? go->GetComponent<UIRect>() : nullptr;
        // Both objects are looked up by name, so this loop has to come after BuildUpdatePanel. One
        // that is absent or has no UIRect is skipped.
        if (!r) continue;
        r->anchorMin = r->anchorMax = {0.5f, 1};
        // The number starts clear of the coin's right edge.
        const float x = r->anchoredPosition().x + (std::string_view(name) == "textBrickNum" ? 30.0f : 0.0f);
        r->SetAnchoredPosition({x, kBrickCounterY});
    }
    controller->SetActive(true);  // reads "b" and counts the levels before the map is built

    BuildNoticeLine();
    RecyclingScrollList* list = BuildHomeMap(root, panelLoading);
    // Set before onStarted can fire, so that MoveLevelPlaying finds the list on the controller.
    startGame->levelList = list;
    list->onStarted = [startGame] { startGame->MoveLevelPlaying(); };
}

}  // namespace bv
