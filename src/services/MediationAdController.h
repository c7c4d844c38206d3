#pragma once
// Drives the mediation ads SDK: every banner, interstitial and rewarded video
// the game shows. Each operation loops over its unit-id list and calls the SDK
// once per id; every request and show first checks the daily click cap (hide
// and destroy do not). The game's additions to the SDK's hooks keep the
// rewarded-video ready flags, count advert taps and flag a paid-out reward for
// the per-frame hand-off in GoogleAdsManager.
//
// A scene object kept across scene changes; the first live instance wins. It
// owns its SDK, made by `sdkFactory` when it wakes (the simulated network by
// default).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AdSdk.h"
#include "services/AppBehaviour.h"

namespace bv {

class MediationAdController : public AppBehaviour, private ads::MediationGameHooks {
public:
    static constexpr std::string_view kNoCustomData = "Optional custom data";
    static constexpr int kBannerMaxWidth = 336;
    static constexpr int kBannerMaxHeight = 280;
    static constexpr double kLatitude = 37.7833;
    static constexpr double kLongitude = 122.4167;
    static constexpr std::string_view kCustomerId = "customer101";

    static inline MediationAdController* instance = nullptr;
    static inline bool IsReadyRewardedVideo = false;
    static inline bool loadingRewardedVideo = false;
    // Makes the SDK a new controller drives; empty: the simulated network
    // configured by the settings.
    static inline std::function<std::unique_ptr<ads::MediationAdsSdk>()> sdkFactory;

    // Unit ids, from the settings "ads.mediation.*UnitIds".
    std::vector<std::string> bannerAdUnits;
    std::vector<std::string> interstitialAdUnits;
    std::vector<std::string> rewardedVideoAdUnits;
    std::vector<std::string> rewardedRichMediaAdUnits;
    // Every banner position in the SDK's order; banners use entry 1 (top centre).
    std::vector<ads::BannerPosition> bannerPositions{
        ads::BannerPosition::TopLeft,    ads::BannerPosition::TopCenter,    ads::BannerPosition::TopRight,
        ads::BannerPosition::Centered,   ads::BannerPosition::BottomLeft,   ads::BannerPosition::BottomCenter,
        ads::BannerPosition::BottomRight};
    std::string rewardedCustomData{kNoCustomData};
    // "ads.mediation.rewardedKeywords".
    std::string rewardedKeywords;

    void RequestBannerAd();
    void ShowBannerAd();
    void HideBannerAd();
    void DestoryBannerAd();
    void RequestInterstitialAd();
    void ShowInterstitialAd();
    void RequestRewardedVideo();
    void ShowRewardedVideo();

    // One counted advert tap (banner, interstitial or rewarded video).
    void AdClick();
    // Taps so far have reached the daily cap.
    static bool ClickCapReached();

    // The SDK this controller drives; null before it wakes.
    ads::MediationAdsSdk* sdk() { return sdk_.get(); }

    // Back to the values of a fresh process (tests).
    static void ResetStatics();

    std::string_view TypeName() const override { return "MediationAdController"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnBannerClicked(std::string_view adUnitId) override;
    void OnInterstitialClicked(std::string_view adUnitId) override;
    void OnRewardedVideoClicked(std::string_view adUnitId) override;
    void OnRewardedVideoLoaded(std::string_view adUnitId) override;
    void OnRewardedVideoFailedToLoad(std::string_view adUnitId, std::string_view error) override;
    void OnRewardedVideoReceivedReward(std::string_view adUnitId, std::string_view type, float amount) override;
    void OnRewardedVideoClosed(std::string_view adUnitId) override;

    // False (and nothing reaches the SDK) without an SDK or with the cap reached.
    bool MayCall(std::string_view what);

    std::unique_ptr<ads::MediationAdsSdk> sdk_;
    ads::RewardedVideoRequest rewardedRequest_;  // kept with its room from request to request
};

}  // namespace bv
