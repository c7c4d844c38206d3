/*
 * Closes the rating prompt and moves the player on: both link buttons run CloseStar first, so the
 * end panel is already up when the store or browser opens, or when the notice of a failed opening
 * appears.
 */
#include "services/GotoGoolePlayStar.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Device.h"
#include "services/AppUtil.h"
#include "screens/ControlSound.h"
#include "screens/NoticeLine.h"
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
    if (!Device::OpenURL(AppUtil::getStoreUrl())) NoticeLine::Show("No web browser or store found to rate the game");
}

void GotoGoolePlayStar::GoToFeedback() {
    CloseStar();
    if (!Device::OpenURL(AppUtil::GetFeedbackAddress(-1))) NoticeLine::Show("No web browser found to open the feedback page");
}

}  // namespace bv
