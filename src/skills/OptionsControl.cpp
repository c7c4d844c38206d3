// The skill bar: button states, purchase from stock or bricks, and the fixed
// looks of the remove-two button. The effects are in SkillEffects.cpp.
#include "skills/OptionsControl.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "screens/ControlSound.h"
#include "skills/Skill.h"

namespace bv {
namespace {

constexpr Color kWhite = Color::White();
constexpr Color kGrey = Color::Grey();

// These helpers accept null, so a bar with a widget left unset still updates its other widgets.
void Tint(Image* image, Color c) {
    if (image) image->color = c;
}
void Tint(Text* text, Color c) {
    if (text) text->color = c;
}
void Show(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}
void Show(Text* text, bool on) {
    if (text) text->gameObject().SetActive(on);
}
Image* BadgeImage(GameObject* logo) { return logo ? logo->GetComponent<Image>() : nullptr; }

}  // namespace

void OptionsControl::OnEnable() {
    instance = this;
    // The icons come from the button objects, so the button references must be set before
    // activation; a missing button just gives a null icon.
    auto own = [](Button* b) { return b ? b->gameObject().GetComponent<Image>() : nullptr; };
    icon_rocket = own(rocket);
    icon_video_balls = own(video_balls);
    icon_video_upobject = own(video_upobject);
    icon_video_removeone = own(video_removeone);
    icon_video_removetwo = own(video_removetwo);
}

void OptionsControl::OnDestroy() {
    // Another bar may have become active since and taken the pointer, so only the current holder
    // clears it.
    if (instance == this) instance = nullptr;
}

// Maps a skill to its widgets, stock, save key and price, so that SetButton and Pay need no case
// per skill. The stock member is a reference: changing it through the returned Slot changes the
// AppInitInfo counter itself.
OptionsControl::Slot OptionsControl::SlotOf(Kind kind) {
    switch (kind) {
        case Kind::Rocket:
            return {rocket, num_rocket, icon_rocket, logo_video_rocket, num_brick_rocket,
                    AppInitInfo::rocketNum, AppInitInfo::ROCKET_NUM, kPriceRocket, "rocket"};
        case Kind::Balls:
            return {video_balls, num_balls, icon_video_balls, logo_video_balls, num_brick_balls,
                    AppInitInfo::tempAddBallNum, AppInitInfo::TEMP_ADDBALL_NUM, kPriceBalls, "balls"};
        case Kind::UpObject:
            return {video_upobject, num_upobject, icon_video_upobject, logo_video_upobject, num_brick_upobject,
                    AppInitInfo::moveUpOne, AppInitInfo::MOVEUP_ONE, kPriceUpObject, "upobject"};
        case Kind::RemoveOne:
            return {video_removeone, num_removeone, icon_video_removeone, logo_video_removeone, num_brick_removeone,
                    AppInitInfo::destoryOne, AppInitInfo::DESTORY_ONE, kPriceRemoveOne, "removeone"};
        case Kind::RemoveTwo:
            break;
    }
    // RemoveTwo is returned after the switch so that every path yields a Slot, whose reference
    // members cannot be left empty.
    return {video_removetwo, num_removetwo, icon_video_removetwo, logo_video_removetwo, num_brick_removetwo,
            AppInitInfo::destoryTwo, AppInitInfo::DESTORY_TWO, kPriceRemoveTwo, "removetwo"};
}

void OptionsControl::SetInteractable(Button* button, bool on) {
    if (!button) return;
    // A button without a Skill component has no cooldown and simply follows `on`.
    const Skill* cooldown = button->gameObject().GetComponent<Skill>();
    button->interactable = on && !(cooldown && cooldown->coolingDown());
}

// Stock decides first: with any left, the button is on and shows the count, whatever the balance.
// At 0 stock the badge replaces the count and the balance decides between white and grey. With 90
// bricks, even an 80-brick skill is grey, because the test uses kBuyFrom and not the skill's
// price.
void OptionsControl::SetButton(Kind kind) {
    Slot s = SlotOf(kind);
    if (s.stock <= 0) {
        Show(s.logo, true);
        Show(s.num, false);
        const bool buyable = AppInitInfo::bricks >= kBuyFrom;
        const Color c = buyable ? kWhite : kGrey;
        SetInteractable(s.button, buyable);
        Tint(s.icon, c);
        Tint(BadgeImage(s.logo), c);
        Tint(s.numBrick, c);
    } else {
        SetInteractable(s.button, true);
        Tint(s.icon, kWhite);
        Show(s.logo, false);
        Show(s.num, true);
        if (s.num) s.num->text = "x" + std::to_string(s.stock);
    }
}

void OptionsControl::initUI() {
    SetRocketButton();
    SetBallsButton();
    SetUpObjectButton();
    SetDestoryOneButton();
    SetDestoryTwoButton();
}

void OptionsControl::SetRocketButton() { SetButton(Kind::Rocket); }

void OptionsControl::SetBallsButton() {
    SetButton(Kind::Balls);
    // The tripled count lasts one volley; the button waits for that turn's end.
    if (isClickBallsButton && video_balls) video_balls->interactable = false;
}

void OptionsControl::SetUpObjectButton() { SetButton(Kind::UpObject); }
void OptionsControl::SetDestoryOneButton() { SetButton(Kind::RemoveOne); }
void OptionsControl::SetDestoryTwoButton() { SetButton(Kind::RemoveTwo); }

// A purchase can make the other skills at 0 stock unaffordable, so all five are redrawn. From 250
// bricks a price of 100 leaves 150 and nothing else changes; from 180 it leaves 80 and those
// buttons turn grey.
void OptionsControl::CheckButton() {
    if (AppInitInfo::bricks < kBuyFrom) initUI();
}

// Stock goes before bricks: with 2 units and 300 bricks, a press leaves 1 unit and 300 bricks.
// Both ways write the new amount to PlayerPrefs along with the counter in memory.
bool OptionsControl::Pay(Kind kind) {
    Slot s = SlotOf(kind);
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (s.stock > 0) {
        --s.stock;
        prefs.SetInt(s.key, s.stock);
        return true;
    }
    // The button is only enabled from 100 bricks up; a press that gets here
    // anyway (a script, a stale button) must not push the balance below 0.
    if (AppInitInfo::bricks < s.price) {
        Log::Warning("SKILLS", std::string(s.name) + ": no stock and " + std::to_string(AppInitInfo::bricks) +
                                   " bricks for a price of " + std::to_string(s.price) + "; press ignored");
        return false;
    }
    AppInitInfo::bricks -= s.price;
    prefs.SetInt(AppInitInfo::BRICK_NUMBER, AppInitInfo::bricks);
    // Raised only when bricks were spent; paying from stock leaves the flag as it was.
    AppInitInfo::updateButton = true;
    return true;
}

namespace {
// The skills act on the level in progress; without a controller there is
// nothing to act on, so nothing is spent.
PlayGameControll* Controller(const char* skill) {
    PlayGameControll* c = PlayGameControll::instane;
    if (!c) Log::Warning("SKILLS", std::string(skill) + ": no play-screen controller; press ignored");
    return c;
}
}  // namespace

void OptionsControl::ButtonRocket() {
    // The rocket takes several frames to arrive; a press during the flight must not pay again or
    // restart it.
    if (rocket_move) return;
    // Pay must stay the last test, since it spends as soon as it succeeds; swapping the two would
    // charge for a press that then does nothing.
    if (!Controller("rocket") || !Pay(Kind::Rocket)) return;
    SetRocketButton();
    MoveRocket();
    ControlSound::Play(&ControlSound::PlaySoundRoket);
    CheckButton();
}

void OptionsControl::ButtonVideoBalls() {
    // One purchase covers the whole volley, so further presses are dropped before payment until
    // the flag is cleared.
    if (isClickBallsButton) return;
    PlayGameControll* c = Controller("balls");
    if (!c || !Pay(Kind::Balls)) return;
    SetBallsButton();
    isClickBallsButton = true;
    c->ComepleteAddBall(2);
    c->isTempAddBall = true;
    CheckButton();
}

void OptionsControl::ButtonVideoUpObject() {
    PlayGameControll* c = Controller("upobject");
    if (!c || !Pay(Kind::UpObject)) return;
    // Redrawn right after paying so that the button shows the reduced stock, or the badge when the
    // last unit has gone.
    SetUpObjectButton();
    c->MoveUpOneLine();
    CheckButton();
}

void OptionsControl::ButtonVideoRemoveOne() {
    if (!Controller("removeone") || !Pay(Kind::RemoveOne)) return;
    SetDestoryOneButton();
    RandomDestoryColumn();
    CheckButton();
}

void OptionsControl::ButtonVideoRemoveTwo() {
    if (!Controller("removetwo") || !Pay(Kind::RemoveTwo)) return;
    SetDestoryTwoButton();
    RandomDestoryTwo();
    CheckButton();
}

// The four fixed looks bypass the stock and balance rule and last only until the next
// SetDestoryTwoButton or initUI, which works the state out afresh. Disabling here needs no
// cooldown check, as SetInteractable with false always disables.
void OptionsControl::hintRemoveTwoButton() {
    SetInteractable(video_removetwo, false);
    if (num_removetwo) num_removetwo->text.clear();
    Tint(icon_video_removetwo, kGrey);
    Show(logo_video_removetwo, false);
}

void OptionsControl::showRemoveTwoButton() {
    SetInteractable(video_removetwo, true);
    // The count is a fixed text, not the stock held, and Show is needed because SetButton hides
    // the number at 0 stock.
    if (num_removetwo) num_removetwo->text = "x1";
    Show(num_removetwo, true);
    Tint(icon_video_removetwo, kWhite);
    Show(logo_video_removetwo, false);
}

// Differs from hintRemoveTwoButton only in greying the hidden badge too, so the badge is already
// grey if something shows it without a new tint.
void OptionsControl::hintVideoRemoveTwoButton() {
    SetInteractable(video_removetwo, false);
    if (num_removetwo) num_removetwo->text.clear();
    Tint(icon_video_removetwo, kGrey);
    Show(logo_video_removetwo, false);
    Tint(BadgeImage(logo_video_removetwo), kGrey);
}

void OptionsControl::showVideoRemoveTwoButton() {
    SetInteractable(video_removetwo, true);
    // The badge stands in for the count here, so the number is emptied instead of set to "x1".
    if (num_removetwo) num_removetwo->text.clear();
    Tint(icon_video_removetwo, kWhite);
    Show(logo_video_removetwo, true);
    Tint(BadgeImage(logo_video_removetwo), kWhite);
}

}  // namespace bv
