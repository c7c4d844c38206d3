/*
 * Puts the settings panel and the quit confirmation on a canvas of their own, then wires the two
 * corner buttons and the back key to them. The panels come first because the buttons and the
 * back-key object need pointers to them. Quitting has one path: the corner button and the back key
 * both call StartGame::ButtonOutGame, so startGame->panelOutGame is filled in here before either
 * exists. The settings box is also handed to BuildCloudPanels, which adds its rows to it.
 */
#include "scenes/HomePanels.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/CloudPanels.h"
#include "scenes/HomeLayout.h"
#include "scenes/OptionToggles.h"
#include "scenes/UiBuild.h"
#include "screens/BackDeviceStart.h"
#include "screens/ControlSound.h"
#include "screens/OutGame.h"
#include "screens/PanelSettingMove.h"
#include "screens/SettingStart.h"
#include "screens/StartGame.h"

namespace bv {
namespace {

// Returns the behaviour on the panel's root and passes the inner box out through boxOut, since the
// caller still has rows to add to it. The root is switched off before SettingStart is added, so
// the sprites, image and text are all assigned by the time the panel is first opened.
SettingStart* BuildSettingPanel(Transform* canvas, Transform** boxOut) {
    GameObject* root = nullptr;
    GameObject* box = ui::MakePanel("panelSetting", canvas, {760, 1240}, &root);
    root->SetActive(false);
    auto* ss = root->AddComponent<SettingStart>();
    Transform* b = &box->transform();
    *boxOut = b;
    // The box rests off to the right and slides in when the panel opens.
    box->transform().SetLocalPosition({PanelSettingMove::kDistance, 0, 0});
    auto* slide = box->AddComponent<PanelSettingMove>();
    slide->panelSetting = root;
    ui::MakeText("settingTitle", b, "Settings", {0, 520}, {600, 100}, 68)->raycastTarget = false;
    Button* sound = ui::MakeButton("ButtonSound", b, "ui/button_blue", {0, 380}, {620, 116}, [ss] { ss->ButtonSound(); });
    ss->soundOn = Resources::LoadSprite("ui/sound_on");
    ss->soundOff = Resources::LoadSprite("ui/sound_off");
    ss->imgSound = ui::MakeImage("imgSound", &sound->transform(), "ui/sound_on", {-190, 0}, {88, 88});
    ss->imgSound->raycastTarget = false;
    ss->textSound = ui::MakeText("textSound", &sound->transform(), "Sound On", {50, 0}, {380, 100}, 50);
    // Options for players who need them, under the sound; the cloud backup's
    // two buttons follow (BuildHomePanels), then Close.
    BuildOptionToggles(b, {0, 240}, 136, {620, 110}, 42);
    // The three toggles above land at y 240, 104 and -32, and the cloud rows at -172 and -308
    // continue that column, so a fourth toggle would fall at -168 on top of them. Close hands over
    // to the slide instead of switching the root off here, which is why the slide was given the
    // root as panelSetting.
    ui::MakeButton("ButtonCloseSetting", b, "ui/button_grey", {0, -470}, {300, 110},
                   [slide] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       slide->Move();
                   },
                   "Close", 50);
    return ss;
}

OutGame* BuildOutGamePanel(Transform* canvas) {
    GameObject* root = nullptr;
    GameObject* box = ui::MakePanel("panelOutGame", canvas, {760, 480}, &root);
    root->SetActive(false);  // before its behaviour: opening it is what sets the back key
    auto* og = root->AddComponent<OutGame>();
    Transform* b = &box->transform();
    ui::MakeText("outGameQuestion", b, "Quit the game?", {0, 110}, {680, 120}, 56)->raycastTarget = false;
    ui::MakeButton("OutGameYes", b, "ui/button_red", {170, -110}, {280, 116}, [og] { og->ButtonYes(); }, "Quit", 52);
    ui::MakeButton("OutGameNo", b, "ui/button_grey", {-170, -110}, {280, 116}, [og] { og->ButtonNo(); }, "Stay", 52);
    return og;
}

// Anchors the button to the middle of the top edge, so `at` counts from there: {440, -100} is 440
// right of centre and 100 below the edge on any screen height.
Button* CornerButton(const char* name, Transform* canvas, const char* sprite, Vector2 at, std::function<void()> fn) {
    Button* b = ui::MakeButton(name, canvas, sprite, at, home::kCornerButtonSize, std::move(fn));
    UIRect* r = b->gameObject().GetComponent<UIRect>();
    r->anchorMin = r->anchorMax = {0.5f, 1};
    return b;
}

}  // namespace

void BuildHomePanels(Transform* homeCanvas, StartGame* startGame) {
    // Order 10 also lifts these panels over the skin shop, whose canvas uses 5.
    Canvas* panels = ui::MakeCanvas("HomePanelCanvas", 10);
    Transform* proot = &panels->transform();
    Transform* settingBox = nullptr;
    SettingStart* setting = BuildSettingPanel(proot, &settingBox);
    // The cloud backup's two buttons sit between the options and Close.
    BuildCloudPanels(homeCanvas, settingBox, -172, -308);
    OutGame* outGame = BuildOutGamePanel(proot);
    GameObject* panelSetting = &setting->gameObject();
    startGame->panelOutGame = &outGame->gameObject();

    CornerButton("ButtonSetting", homeCanvas, "ui/settings", home::kSettingButton, [panelSetting] {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        panelSetting->SetActive(true);
    });
    // The back key at rest presses the quit button too.
    CornerButton("ButtonOutGame", homeCanvas, "ui/close", home::kQuitButton, [startGame] { startGame->ButtonOutGame(); });

    auto* back = GameObject::Create("BackDeviceStart")->AddComponent<BackDeviceStart>();
    back->startGame = [startGame] { startGame->ButtonOutGame(); };
    back->outGame = outGame;
}

}  // namespace bv
