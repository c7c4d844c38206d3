// The ball count: the add-balls reward and its button, the balls skill's
// temporary multiplication, and the captions that count up to the new total.
#include "actors/BallControll.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Saturating.h"
#include "platform/engine/Resources.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screens/ControlSound.h"
#include "services/OM_AdManager.h"
#include "skills/OptionsControl.h"

namespace bv {
namespace {

constexpr float kCountStepSeconds = 0.1f;

void SetCaptions(PlayGameControll& c, int count) {
    const std::string text = "x" + std::to_string(count);
    if (c.txtSllBallStart) c.txtSllBallStart->text = text;
    if (c.txtSllBallEnd) c.txtSllBallEnd->text = text;
}

constexpr std::string_view kStars = "Prefabs/Stars";

// A star burst one unit above the landing point; it hides itself. One that
// has hidden is shown again (made in play, a burst would be a heap
// allocation mid-level each time).
void StarBurst(PlayGameControll& c) {
    if (!Resources::HasTemplate(kStars)) {
        static bool warned = false;
        if (!warned) Log::Warning("AIM", "no template Prefabs/Stars; the ball-count burst is not shown");
        warned = true;
        return;
    }
    GameObject* stars = nullptr;
    for (GameObject* kept : c.starBursts)
        if (!kept->activeSelf()) stars = kept;
    if (!stars) {
        stars = Resources::Instantiate(kStars, nullptr, false);
        if (!stars) return;
        c.starBursts.push_back(stars);
    }
    stars->transform().SetPosition({BallControll::posEnd.x, BallControll::posEnd.y + 1, 0});
    stars->SetActive(true);
}

}  // namespace

void PlayGameControll::addBalls() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Without a video to show, the once-a-level reward is kept for later
    // rather than spent on nothing.
    if (!OM_AdManager::IsRewardedVideoLoaded()) {
        Log::Info("ADS", "add-balls video is not loaded; nothing shown");
        SetButtonAddBallState();
        return;
    }
    isClickAddBallButton = true;
    clickAddBallButton_Tag = 1;
    OM_AdManager::ShowRewardedVideo();
}

void PlayGameControll::SetButtonAddBallState() {
    if (isClickAddBallButton || !OM_AdManager::IsRewardedVideoLoaded())
        hintAddButton();
    else
        showAddButton();
}

void PlayGameControll::hintAddButton() {
    if (buttonAddBall) buttonAddBall->interactable = false;
    if (imageAddBall) imageAddBall->color = Color::Grey();
}

void PlayGameControll::showAddButton() {
    if (addBall) addBall->SetActive(true);
    if (buttonAddBall) buttonAddBall->interactable = true;
    if (imageAddBall) imageAddBall->color = Color::White();
}

void PlayGameControll::ComepleteAddBall(int tag) {
    StarBurst(*this);
    ControlSound::Play(&ControlSound::PlaySoundAddBall);
    // The count-up starts from the count before the change: its first step
    // runs as soon as it is started.
    const int added = tag == 2 ? SaturatingMul(totalBall, tempAddBall - 1) : addBallNum;
    if (tag != 2) SetButtonAddBallState();
    if (!StartRoutine(ChangeText(added)).valid()) SetCaptions(*this, SaturatingAdd(totalBall, added));
    if (tag == 2)
        totalBall = SaturatingMul(totalBall, tempAddBall);
    else
        totalBall = SaturatingAdd(totalBall, addBallNum);
}

Routine PlayGameControll::ChangeText(int num) {
    const int target = SaturatingAdd(totalBall, num);
    if (changSpeed > 0) {
        const int step = num / changSpeed;
        int shown = totalBall;
        for (int i = 0; i < changSpeed; ++i) {
            shown = SaturatingAdd(shown, step);
            SetCaptions(*this, shown);
            co_await WaitSeconds(kCountStepSeconds);
        }
    }
    // The remainder of the division lands here.
    SetCaptions(*this, target);
}

void PlayGameControll::RecoverBalls() {
    StarBurst(*this);
    totalBall = tempAddBall != 0 ? totalBall / tempAddBall : 0;
    SetCaptions(*this, totalBall);
    isTempAddBall = false;
    OptionsControl::isClickBallsButton = false;
    if (OptionsControl::instance) OptionsControl::instance->SetBallsButton();
}

}  // namespace bv
