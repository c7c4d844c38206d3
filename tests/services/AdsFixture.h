#pragma once
// The advert objects of the launch scene over a simulated mediation network
// the test can steer: settings loaded from the game's file, the network
// reachable unless the test says otherwise, every advert static reset.
#include <string>

#include "platform/services/SimulatedAds.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {

class AdsFixture : public PlaySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the facade objects as the launch scene does and runs one frame
    // (the controller loads its plug-ins). `config` shapes the network.
    void Install(const ads::SimulatedAdsConfig& config = Quick());
    // Short latencies, full fill, short videos: 0.5 s loads, 2 s interstitial, 3 s video.
    static ads::SimulatedAdsConfig Quick();

    // Calls that reached the SDK whose text starts with `op`.
    int Calls(const std::string& op) const;
    ads::SimulatedAdNetwork& net() { return sdk->network(); }
    // Requests a rewarded video and waits until it is ready.
    void LoadRewardedVideo();

    ads::SimulatedMediationSdk* sdk = nullptr;
    bool networkUp = true;
};

}  // namespace bv::test
