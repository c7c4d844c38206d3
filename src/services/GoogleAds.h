#pragma once
// The direct advert path's wrapper over the mobile ads SDK: one banner view,
// one interstitial and the SDK's rewarded-video singleton, with the flags the
// facade and GoogleAdsManager read. Dormant: only GoogleAdsManager::InitDirectAds
// creates it, and no game flow calls that.
//
// Holds a reference to the SDK, which must outlive it.
#include <memory>
#include <string>

#include "platform/engine/Event.h"
#include "platform/services/AdSdk.h"

namespace bv {

class GoogleAds {
public:
    static inline bool isbannerLoaded = false;
    static inline bool isbannerOnShow = false;
    static inline bool isShowOnLoaded = false;  // show the banner as soon as it loads
    static inline bool isInterstitialLoaded = false;
    static inline bool isVideoLoaded = false;
    static inline bool loadingRewardedVideo = false;
    static inline bool isComepleteWatchVideo = false;
    static inline bool isReloadBanner = false;
    static inline bool isReloadIntertitial = false;
    static inline bool isInited = false;

    // Clears the first five flags unless a GoogleAds was made before in this run.
    // `testDeviceId` is marked as a test device on banner and interstitial requests.
    GoogleAds(ads::MobileAdsSdk& sdk, std::string testDeviceId);
    ~GoogleAds();

    std::string bannerId;
    std::string interstitialId;
    std::string videoId;
    std::string nativeId;
    bool isNativeAdLoaded = false;
    bool handleRewardedVideoSet = false;

    Event<> OnInterstitialOpening;
    Event<std::string, float> VideoRewarded;  // reward type, amount
    Event<> VideoStarted;
    Event<> VideoOpened;
    // Declared for listeners; never raised.
    Event<> OnInterstitialClosed;
    Event<> OnAdFailedToLoad;
    Event<> OnInterstitialAdFailedToLoad;
    Event<> VideoFailedToLoad;

    void RequestBanner(ads::BannerPosition position);
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestVideoReward();
    void ShowVideoReward();
    // Native adverts: requesting, showing and cleaning do nothing.
    void RequestNativeAd() {}
    void ShowNativeAd() {}
    void CleanNativeAd() {}
    void HandleNativeAdLoaded();
    void HandleNativeAdFailedToLoad(std::string_view message);

    bool hasBannerView() const { return bannerView_ != nullptr; }

    // Back to the values of a fresh process (tests).
    static void ResetStatics();

private:
    ads::AdRequest TestRequest() const;

    ads::MobileAdsSdk& sdk_;
    std::string testDeviceId_;
    std::unique_ptr<ads::BannerView> bannerView_;
    std::unique_ptr<ads::InterstitialAd> interstitial_;
    // Views replaced or destroyed from inside their own event; freed later.
    std::unique_ptr<ads::BannerView> retiredBanner_;
    std::unique_ptr<ads::InterstitialAd> retiredInterstitial_;
    bool stoppingTime_ = false;  // holds one outside stop of the game clock while open
    ads::RewardBasedVideoAd* rewardBasedVideo_ = nullptr;
};

}  // namespace bv
