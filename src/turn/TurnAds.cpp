#include "turn/TurnAds.h"

#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"

namespace bv::turn_ads {

bool RewardedVideoReady() { return OM_AdManager::IsRewardedVideoLoaded(); }

void ShowInterstitial() { OM_AdManager::ShowIntertitial(); }

void RequestRewardedVideoIfIdle() {
    // A request already on its way is not asked for again.
    if (!MediationAdController::loadingRewardedVideo && !OM_AdManager::IsRewardedVideoLoaded())
        OM_AdManager::RequestRewardedVideo();
}

}  // namespace bv::turn_ads
