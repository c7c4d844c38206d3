/*
 * Gives every advert test the same start: advert statics reset, settings loaded, and reachability
 * answered from networkUp. Install then registers a factory for a simulated mediation SDK, builds
 * the advert objects, which makes the controller call that factory, and runs one frame. Calls and
 * net() read through sdk, which is null until then, so Install has to come before them and before
 * LoadRewardedVideo.
 */
#include "services/AdsFixture.h"

#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "scenes/AdObjects.h"
#include "services/GoogleAds.h"
#include "services/GoogleAdsManager.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"

namespace bv::test {

namespace {
void ResetAdStatics() {
    MediationAdController::ResetStatics();
    MediationAdController::sdkFactory = nullptr;
    GoogleAdsManager::ResetStatics();
    GoogleAdsManager::sdkFactory = nullptr;
    GoogleAdsManager::signInVideoPayout = nullptr;
    GoogleAds::ResetStatics();
    OM_AdManager::SetBackend(nullptr);
}
}  // namespace

void AdsFixture::SetUp() {
    PlaySceneFixture::SetUp();
    ASSERT_TRUE(Settings::Instance().Load(Settings::DefaultPath()));
    ResetAdStatics();
    Device::SetReachabilityProbe([this] { return networkUp; });
}

void AdsFixture::TearDown() {
    PlaySceneFixture::TearDown();
    ResetAdStatics();
    // The probe captured this fixture, so it must be gone before the fixture is destroyed.
    Device::SetReachabilityProbe(nullptr);
    Settings::Instance().Clear();
}

ads::SimulatedAdsConfig AdsFixture::Quick() {
    ads::SimulatedAdsConfig c;
    c.banner = {0.5f, 1.0f, 0.0f};
    c.interstitial = {0.5f, 1.0f, 2.0f};
    c.rewardedVideo = {0.5f, 1.0f, 3.0f};
    return c;
}

void AdsFixture::Install(const ads::SimulatedAdsConfig& config) {
    MediationAdController::sdkFactory = [this, config]() -> std::unique_ptr<ads::MediationAdsSdk> {
        auto s = std::make_unique<ads::SimulatedMediationSdk>(config);
        s->RecordCalls(true);
        // Ownership goes to the factory's caller; sdk is a borrowed pointer to the same object.
        sdk = s.get();
        return s;
    };
    ASSERT_NE(BuildAdObjects(), nullptr);
    ASSERT_NE(sdk, nullptr);
    Step();
}

int AdsFixture::Calls(const std::string& op) const {
    int n = 0;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    for (const std::string& c : sdk->calls()) n += c.rfind(op, 0) == 0 ? 1 : 0;
    return n;
}

void AdsFixture::LoadRewardedVideo() {
    OM_AdManager::RequestRewardedVideo();
    ASSERT_TRUE(StepUntil([] { return OM_AdManager::IsRewardedVideoLoaded(); }, 600));
}

}  // namespace bv::test
