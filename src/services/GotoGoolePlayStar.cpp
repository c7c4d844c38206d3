#include "services/GotoGoolePlayStar.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "screens/ControlSound.h"
#include "turn/EndPanels.h"

namespace bv {

std::string GotoGoolePlayStar::StoreUrl() {
    return Settings::Instance().GetString("store.androidPagePrefix", "market://details?id=") + Device::PackageId();
}

void GotoGoolePlayStar::CloseStar() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    gameObject().SetActive(false);
    // The prompt only follows a cleared level.
    EndPanels::ShowEndgame(true);
}

void GotoGoolePlayStar::GoToGrade() {
    CloseStar();
    Device::OpenURL(StoreUrl());
}

}  // namespace bv
