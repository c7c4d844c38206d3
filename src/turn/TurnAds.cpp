#include "turn/TurnAds.h"

#include "services/OM_AdManager.h"

namespace bv::turn_ads {

bool RewardedVideoReady() { return OM_AdManager::IsRewardedVideoLoaded(); }

void ShowInterstitial() { OM_AdManager::ShowIntertitial(); }

void RequestRewardedVideoIfIdle() {
    // A request already on its way is the network's to know; it ignores a second one.
    if (!OM_AdManager::IsRewardedVideoLoaded()) OM_AdManager::RequestRewardedVideo();
}

}  // namespace bv::turn_ads
