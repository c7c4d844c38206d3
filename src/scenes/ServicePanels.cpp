/*
 * Builds the home screen's update offer, brick counter and feedback button, and joins them to the
 * components that drive them. The update checker is created first, since the counter, the panel
 * and its two buttons are then stored in it or call it. Presses on the update and feedback buttons
 * play the click sound, then pass control to the checker or to the feedback component.
 */
#include "scenes/ServicePanels.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/UiBuild.h"
#include "screens/ControlSound.h"
#include "services/CheckAppUp.h"
#include "services/AppUtil.h"
#include "services/Feedback.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {
// Offset from the middle of the top edge: 440 right and 235 down, which on a 1920-high canvas is y
// = 960 - 235 = 725 from the centre.
constexpr Vector2 kFeedbackFromTop{440, -235};
}  // namespace

CheckAppUp* BuildUpdatePanel(Transform* homeCanvas) {
    // The pointers below are filled after the component is added, so it can't rely on them while
    // waking.
    auto* check = GameObject::Create("CheckAppUp")->AddComponent<CheckAppUp>();

    ui::MakeImage("brickCoin", homeCanvas, "ui/brick_coin", {-120, 650}, {80, 80})->raycastTarget = false;
    check->textBrickNum = ui::MakeText("textBrickNum", homeCanvas, "0", {40, 650}, {260, 90}, 60);
    check->textBrickNum->alignment = TextAlign::Left;

    Canvas* canvas = ui::MakeCanvas("UpdateCanvas", 12);
    GameObject* root = nullptr;
    GameObject* box = ui::MakePanel("panelUpdate", &canvas->transform(), {860, 1000}, &root);
    // Hiding the root hides the box and everything later built in it.
    root->SetActive(false);
    check->panelUpdate = root;
    Transform* b = &box->transform();
    check->textTitle = ui::MakeText("textUpdateTitle", b, "New version", {0, 400}, {780, 110}, 64);
    check->textMessage = ui::MakeText("textUpdateMessage", b, "", {0, 60}, {780, 520}, 36);
    check->textMessage->style = FontStyle::Regular;
    ui::MakeButton("ButtonDownLoad", b, "ui/button_green", {0, -270}, {520, 130},
                   [check] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       check->DownLoad();
                   },
                   "Update", 56);
    ui::MakeButton("ButtonCloseUpdate", b, "ui/button_grey", {0, -420}, {360, 110},
                   [check] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       check->close();
                   },
                   "Later", 48);
    // Under the settings button, in the top band (anchored to the top edge,
    // so a taller phone keeps it above the map).
    Button* feedback = ui::MakeButton("ButtonFeedback", homeCanvas, "ui/button_round_blue", kFeedbackFromTop,
                                      {110, 110}, nullptr, "✉", 56);
    UIRect* at = feedback->gameObject().GetComponent<UIRect>();
    // Both anchors share one point, so the button keeps its size instead of stretching.
    at->anchorMin = at->anchorMax = {0.5f, 1};
    // Without the maker's service there is no feedback page to open.
    if (AppUtil::ServiceHost().empty()) feedback->gameObject().SetActive(false);
    // The component lives on the button's own object, so the button is made without a handler and
    // subscribed afterwards.
    auto* fb = feedback->gameObject().AddComponent<Feedback>();
    feedback->onClick.Subscribe(
        [fb] {
            ControlSound::Play(&ControlSound::PlaySoundButton);
            fb->Fb();
        },
        fb);
    return check;
}

}  // namespace bv
