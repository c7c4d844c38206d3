#pragma once
// The three advert calls the turn cycle makes, in one place so the turn code
// reads as game rules and does not depend on how the facade is shaped.
namespace bv::turn_ads {

// A rewarded video is loaded and may be offered.
bool RewardedVideoReady();
// Shows an interstitial; callers never wait for it to close.
void ShowInterstitial();
// Asks for a rewarded video when none is loaded and none is on its way.
void RequestRewardedVideoIfIdle();

}  // namespace bv::turn_ads
