#include "screens/BuyBullBrickNum.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "screens/ControlSound.h"

namespace bv {

// Bricks won or paid since the panel was last open would otherwise show a
// stale balance next to the prices.
void BuyBullBrickNum::OnEnable() { ShowNum(); }

void BuyBullBrickNum::Start() {
    ShowNum();
    if (close) close->onClick.Subscribe([this] { Close(); });
}

void BuyBullBrickNum::Update() {
    // A purchase (updateNum) or any other balance change that asked for a
    // redraw (a sign-in reward, a bonus paid while the panel is open).
    if (!updateNum && drawnFor_ == AppInitInfo::updateButton.serial()) return;
    ShowNum();
    updateNum = false;
}

void BuyBullBrickNum::ShowNum() {
    drawnFor_ = AppInitInfo::updateButton.serial();
    if (num) num->text = std::to_string(AppInitInfo::bricks);
}

void BuyBullBrickNum::Close() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    gameObject().SetActive(false);
}

}  // namespace bv
