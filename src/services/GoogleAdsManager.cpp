/*
 * Hands the reward of a watched video to the game and runs a second advert path that has to be
 * started by hand. A reward travels through the static flag runMain: an advert callback raises it,
 * Update sees it on a later frame, and HandOffReward picks the receiver. ForgetUnpaidReward
 * instead wipes the receivers' marks when a video ends without paying. The direct path exists once
 * InitDirectAds has built the SDK and the wrapper over it; until then its requests and shows stop
 * in Ready.
 */
#include "services/GoogleAdsManager.h"

#include "board/PlayGameControll.h"
#include "platform/engine/Log.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "platform/services/SimulatedAds.h"
#include "profile/AppInitInfo.h"
#include "services/GoogleAds.h"

namespace bv {

GoogleAdsManager::GoogleAdsManager() : platform(Device::Platform()) {}

GoogleAdsManager::~GoogleAdsManager() = default;

void GoogleAdsManager::ResetStatics() {
    runMain = false;
    isDirectAdsInited = false;
}

void GoogleAdsManager::Update() {
    if (runMain) HandOffReward();
}

void GoogleAdsManager::HandOffReward() {
    if (!runMain) return;
    // Lowered before the receiver runs, so a reward flagged during the payout stays set for the
    // next frame instead of being wiped.
    runMain = false;
    // The sign-in request wins when both receivers are there; the play controller is asked only
    // when it is not set.
    if (AppInitInfo::SignWatchVideo) {
        if (signInVideoPayout)
            signInVideoPayout();
        else
            bv::Log::Info("ADS", "sign-in video paid out with no sign-in panel; reward dropped");
        // Cleared even when no panel took the reward, or the next video's reward would be routed
        // to the sign-in as well.
        AppInitInfo::SignWatchVideo = false;
    } else if (PlayGameControll::instane) {
        PlayGameControll::instane->FinishAds();
    } else {
        bv::Log::Info("ADS", "rewarded video paid out with no screen to receive it; reward dropped");
    }
}

void GoogleAdsManager::ForgetUnpaidReward() {
    AppInitInfo::SignWatchVideo = false;
    // A tag of 0 means no play reward is pending, so there is nothing to log or reset.
    if (PlayGameControll::instane && PlayGameControll::instane->clickAddBallButton_Tag != 0) {
        bv::Log::Info("ADS", "rewarded video closed before its end; reward tag " +
                                 std::to_string(PlayGameControll::instane->clickAddBallButton_Tag) + " dropped");
        PlayGameControll::instane->clickAddBallButton_Tag = 0;
    }
}

void GoogleAdsManager::OnDestroy() {
    // The wrapper's views belong to the SDK: the wrapper goes first.
    googleAds.reset();
    sdk_.reset();
}

void GoogleAdsManager::InitDirectAds() {
    if (isDirectAdsInited) return;
    // Raised before the SDK is made, so a start that fails is not tried again. The flag is static
    // and thus shared by all managers.
    isDirectAdsInited = true;
    if (sdkFactory)
        sdk_ = sdkFactory();
    else
        sdk_ = ads::SimulatedMobileAdsSdk::FromSettings(Settings::Instance());
    if (!sdk_) {
        bv::Log::Warning("ADS", "direct path: no mobile ads SDK");
        return;
    }
    // The wrapper works on a reference to *sdk_, so it is made second and Ready needs to test only
    // googleAds.
    googleAds = std::make_unique<GoogleAds>(*sdk_, Settings::Instance().GetString("ads.direct.testDeviceId"));
    googleAds->bannerId = GetDirectBannerId();
    googleAds->interstitialId = GetDirectInterstitialId();
    googleAds->videoId = GetDirectVideoId();
    googleAds->nativeId = GetDirectNativeId();
    googleAds->OnInterstitialClosed.Subscribe([] {});
    googleAds->OnInterstitialOpening.Subscribe([] {});
    Log("direct ads inited");
}

bool GoogleAdsManager::Ready(std::string_view what) const {
    if (googleAds) return true;
    bv::Log::Debug("ADS", "direct path not started; " + std::string(what) + " skipped");
    return false;
}

void GoogleAdsManager::RequestBanner() {
    if (Ready("banner request")) googleAds->RequestBanner(BannerPosition);
}
void GoogleAdsManager::ShowBanner() {
    if (Ready("banner show")) googleAds->ShowBanner();
}
void GoogleAdsManager::HideBanner() {
    if (Ready("banner hide")) googleAds->HideBanner();
}
void GoogleAdsManager::DestroyBanner() {
    if (Ready("banner destroy")) googleAds->DestroyBanner();
}
void GoogleAdsManager::RequestInterstitial() {
    if (Ready("interstitial request")) googleAds->RequestInterstitial();
}
void GoogleAdsManager::ShowInterstitial() {
    if (Ready("interstitial show")) googleAds->ShowInterstitial();
}
void GoogleAdsManager::RequestVideoReward() {
    if (Ready("rewarded-video request")) googleAds->RequestVideoReward();
}
void GoogleAdsManager::ShowVideoReward() {
    if (Ready("rewarded-video show")) googleAds->ShowVideoReward();
}

// Reads a static flag, so it can be asked without a manager and before the direct path is started.
bool GoogleAdsManager::IsVideoRewardLoaded() { return GoogleAds::isVideoLoaded; }

bool GoogleAdsManager::IsNativeAdsLoaded() const { return googleAds && googleAds->isNativeAdLoaded; }

// Builds the settings key from platform and format: on "Android" with test ads on, "bannerId"
// reads "ads.direct.testAndroid.bannerId". The platform name must match exactly; any other gives
// an empty id without a look at the settings.
std::string GoogleAdsManager::DirectId(std::string_view format) const {
    std::string group;
    if (platform == "Android")
        group = isTestAds() ? "testAndroid" : "android";
    else if (platform == "iOS")
        group = isTestAds() ? "testIos" : "ios";
    else
        return {};
    return Settings::Instance().GetString("ads.direct." + group + "." + std::string(format));
}

std::string GoogleAdsManager::GetDirectBannerId() const { return DirectId("bannerId"); }
std::string GoogleAdsManager::GetDirectInterstitialId() const { return DirectId("interstitialId"); }
std::string GoogleAdsManager::GetDirectVideoId() const { return DirectId("rewardedVideoId"); }
std::string GoogleAdsManager::GetDirectNativeId() const { return DirectId("nativeId"); }

}  // namespace bv
