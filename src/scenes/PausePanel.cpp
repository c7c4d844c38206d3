/*
 * Fills the pause box made by the HUD, then builds the tutorial and the two confirmations next to
 * the pause panel and connects the back key to all of them. SettingPause is the centre: the box's
 * buttons call its methods, and the builders write the root of each extra panel straight into its
 * fields. Both confirmations come from one template that differs only in names, texts and the
 * methods it is given. BackDeviceGame is created last because it needs pointers to everything
 * else.
 */
#include "scenes/PausePanel.h"

#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/OptionToggles.h"
#include "scenes/UiBuild.h"
#include "screens/BackDeviceGame.h"
#include "screens/BackToMenu.h"
#include "screens/BackToRetry.h"
#include "screens/HowtoPlayGame.h"
#include "screens/SettingPause.h"
#include "turn/ControlContinue.h"
#include "turn/ControlEndgame.h"

namespace bv {
namespace {

// Reference pixels: a title and five rows of this size.
constexpr Vector2 kRowSize{620, 116};

// Looks at direct children only and returns the first match, or null. A box nested one level
// deeper would not be found.
GameObject* ChildNamed(GameObject* parent, std::string_view name) {
    for (Transform* t : parent->transform().children())
        if (t->gameObject().name() == name) return &t->gameObject();
    return nullptr;
}

void NoCaptionHits(Text* t) { t->raycastTarget = false; }

// The rows are given position {0, 0} and the toggles a step of 0 because the box places them
// itself. The order of the calls is therefore the order of the rows, and a new row belongs where
// its call should appear.
void BuildPauseBox(SettingPause* sp, Transform* box) {
    // The box stacks its rows (the HUD made it a fitted panel).
    NoCaptionHits(ui::MakeText("pauseTitle", box, "Paused", {0, 0}, {600, 96}, 72));
    Button* sound = ui::MakeButton("ButSound", box, "ui/button_blue", {0, 0}, kRowSize, [sp] { sp->ButSound(); });
    sp->soundOn = Resources::LoadSprite("ui/sound_on");
    sp->soundOff = Resources::LoadSprite("ui/sound_off");
    // The icon and its text are children of the button, not of the stacking box, so their offsets
    // do count: the icon sits 190 left of the button's centre.
    sp->imgSound = ui::MakeImage("imgSound", &sound->transform(), "ui/sound_on", {-190, 0}, {80, 80});
    sp->imgSound->raycastTarget = false;
    sp->textSound = ui::MakeText("textSound", &sound->transform(), "Sound On", {40, 0}, {320, 100}, 50);
    NoCaptionHits(sp->textSound);
    ui::MakeButton("ButHowtoPlay", box, "ui/button_blue", {0, 0}, kRowSize, [sp] { sp->ButHowtoPlay(); },
                   "How to play", 50);
    // The options apply at once, on the board behind the panel too.
    BuildOptionToggles(box, {0, 0}, 0, {kRowSize.x, 96}, 40);
    ui::MakeButton("ButRetry", box, "ui/button_blue", {0, 0}, kRowSize, [sp] { sp->ButRetry(); }, "Restart", 50);
    ui::MakeButton("ButtonMenu", box, "ui/button_red", {0, 0}, kRowSize, [sp] { sp->ButtonMenu(); }, "Home", 50);
    ui::MakeButton("ButContinue", box, "ui/button_green", {0, 0}, kRowSize, [sp] { sp->ButContinue(); },
                   "Continue", 50);
}

// The panel's root goes out through `root`, which the caller points at
// SettingPause::panelHowtoPlay, while the behaviour is returned for the back key.
HowtoPlayGame* BuildTutorial(Transform* canvas, GameObject** root) {
    GameObject* box = ui::MakePanel("panelHowtoPlay", canvas, {940, 1640}, root);
    (*root)->SetActive(false);  // before its behaviour: opening it is what sets the back key
    auto* how = (*root)->AddComponent<HowtoPlayGame>();
    Transform* b = &box->transform();
    // The nine pages are separate fields, so this table lets the loop fill them by index: entry 0
    // gets "tutorial/page1" and entry 8 "tutorial/page9". It must grow together with kPages, since
    // entries left out would be null and the loop writes through each one. The "1/9" text below
    // has to follow too.
    const Sprite** pages[HowtoPlayGame::kPages] = {&how->tut1, &how->tut2, &how->tut3, &how->tut4, &how->tut5,
                                                   &how->tut6, &how->tut7, &how->tut8, &how->tut9};
    for (int i = 0; i < HowtoPlayGame::kPages; ++i)
        *pages[i] = Resources::LoadSprite("tutorial/page" + std::to_string(i + 1));
    // The pages are 1080 x 1500; shown at 80 %.
    how->imgSlide = ui::MakeImage("imgSlide", b, "tutorial/page1", {0, 130}, {864, 1200});
    // The page reaches x 432 and y 730, which is under the lower left corner of the close button
    // (x 350 to 450, y 700 to 800), so it must not take touches itself.
    how->imgSlide->raycastTarget = false;
    how->text = ui::MakeText("txtPage", b, "1/9", {0, -640}, {300, 100}, 60);
    how->butPrevious =
        &ui::MakeButton("ButPrevious", b, "ui/previous", {-300, -640}, {120, 120}, [how] { how->ButPrevious(); })
             ->gameObject();
    how->butNext =
        &ui::MakeButton("ButNext", b, "ui/next", {300, -640}, {120, 120}, [how] { how->ButNext(); })->gameObject();
    ui::MakeButton("ButClose", b, "ui/close", {400, 750}, {100, 100}, [how] { how->ButClose(); });
    return how;
}

// The answers are passed as member pointers because the panel classes name them differently:
// ButYes in BackToRetry, ButtonYes in BackToMenu. The handlers copy the panel pointer and the
// member pointer, so they stay usable after this function returns.
template <class Panel>
Panel* BuildConfirmation(Transform* canvas, const char* name, const char* question, const char* yesName,
                         const char* noName, void (Panel::*yes)(), void (Panel::*no)(), GameObject** root) {
    GameObject* box = ui::MakeStackPanel(name, canvas, 760, root);
    (*root)->SetActive(false);
    auto* p = (*root)->template AddComponent<Panel>();
    Transform* b = &box->transform();
    NoCaptionHits(ui::MakeText(std::string(name) + "Question", b, question, {0, 0}, {640, 100}, 56));
    GameObject* row = ui::MakeRow(std::string(name) + "Buttons", b, 116, 40);
    ui::MakeButton(noName, &row->transform(), "ui/button_grey", {0, 0}, {280, 116}, [p, no] { (p->*no)(); }, "No",
                   52);
    ui::MakeButton(yesName, &row->transform(), "ui/button_green", {0, 0}, {280, 116}, [p, yes] { (p->*yes)(); },
                   "Yes", 52);
    return p;
}

}  // namespace

void BuildPausePanel(PlayGameControll& c) {
    GameObject* pause = c.panelPause;
    GameObject* box = pause ? ChildNamed(pause, "panelPauseBox") : nullptr;
    Transform* canvas = pause ? pause->transform().parent() : nullptr;
    // Checked before anything is created, so a HUD without these parts gets the log line and no
    // half-built menu or back-key object.
    if (!box || !canvas) {
        Log::Error("SCENE", "pause panel: the HUD has no panelPause with a panelPauseBox on a canvas; not built");
        return;
    }
    auto* sp = pause->AddComponent<SettingPause>();
    BuildPauseBox(sp, &box->transform());

    // Beside the pause panel and after it, so each draws over it and takes the touches.
    HowtoPlayGame* how = BuildTutorial(canvas, &sp->panelHowtoPlay);
    auto* retry = BuildConfirmation<BackToRetry>(canvas, "panelBackToRetry", "Restart this level?", "RetryYes",
                                                 "RetryNo", &BackToRetry::ButYes, &BackToRetry::ButNo,
                                                 &sp->panelBackToRetry);
    // Only the restart confirmation is given the pause panel; the leave confirmation is used
    // without it.
    retry->panelPause = pause;
    auto* menu = BuildConfirmation<BackToMenu>(canvas, "panelBackToMenu", "Leave this level?", "MenuYes", "MenuNo",
                                               &BackToMenu::ButtonYes, &BackToMenu::ButtonNo, &sp->panelBackToMenu);

    auto* back = GameObject::Create("BackDeviceGame")->AddComponent<BackDeviceGame>();
    back->gameControll = &c;
    back->settingPause = sp;
    // The end and continue panels are optional here. A missing panel, or one without its
    // behaviour, leaves a null pointer in BackDeviceGame instead of stopping the build.
    back->controlEndgame = c.panelEndgame ? c.panelEndgame->GetComponent<ControlEndgame>() : nullptr;
    back->controlContinue = c.panelContinue ? c.panelContinue->GetComponent<ControlContinue>() : nullptr;
    back->backToMenu = menu;
    back->backToRetry = retry;
    back->howToPlay = how;
}

}  // namespace bv
