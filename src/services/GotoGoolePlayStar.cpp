/*
 * Closes the rating prompt and moves the player on: CloseStar hides it and brings up the end
 * panel, and the two link buttons run CloseStar before they open their page.
 */
#include "services/GotoGoolePlayStar.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Device.h"
#include "services/AppUtil.h"
#include "screens/ControlSound.h"
#include "turn/EndPanels.h"

namespace bv {

void GotoGoolePlayStar::CloseStar() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    gameObject().SetActive(false);
    // The prompt only follows a cleared level.
    EndPanels::ShowEndgame(true);
}

void GotoGoolePlayStar::GoToGrade() {
    CloseStar();
    Device::OpenURL(AppUtil::getStoreUrl());
}

void GotoGoolePlayStar::GoToFeedback() {
    CloseStar();
    Device::OpenURL(AppUtil::GetFeedbackAddress(-1));
}

}  // namespace bv
