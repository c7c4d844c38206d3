#pragma once
// Hosts the per-frame reward hand-off for both advert paths, and the dormant
// direct path (GoogleAds over the mobile ads SDK), which only InitDirectAds
// starts.
//
// Reward hand-off: an SDK's reward event only sets `runMain`; on the next
// frame Update hands the reward to the daily sign-in panel (when the profile's
// SignWatchVideo is set) or to the play controller's FinishAds(), then clears
// the flag. A reward with neither to receive it is dropped.
//
// Must be live in every scene where a reward can be paid: it sits with the
// facade on an object kept across scene changes.
#include <functional>
#include <memory>
#include <string>

#include "platform/services/AdSdk.h"
#include "services/AppBehaviour.h"

namespace bv {

class GoogleAds;

class GoogleAdsManager : public AppBehaviour {
public:
    static inline bool runMain = false;
    static inline bool isDirectAdsInited = false;
    // Makes the SDK of the direct path; empty: the simulated network
    // configured by the settings.
    static inline std::function<std::unique_ptr<ads::MobileAdsSdk>()> sdkFactory;
    // The daily sign-in panel's video payout. The panel sets it while it
    // exists and clears it when it goes; empty means there is no panel.
    static inline std::function<void()> signInVideoPayout;

    std::unique_ptr<GoogleAds> googleAds;
    ads::BannerPosition BannerPosition = ads::BannerPosition::BottomCenter;
    ads::BannerPosition NativeAdPosition = ads::BannerPosition::BottomCenter;
    // The platform the unit ids are chosen for (the device's by default).
    std::string platform;

    GoogleAdsManager();
    ~GoogleAdsManager() override;

    // Once per run: makes GoogleAds with the direct unit ids.
    void InitDirectAds();
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestVideoReward();
    void ShowVideoReward();
    static bool IsVideoRewardLoaded();
    bool IsNativeAdsLoaded() const;
    void RequestNativeAds() {}
    void ShowNativeAds() {}

    // Test ids on Android and iOS while isTestAds(), production ids otherwise;
    // empty on any other platform.
    std::string GetDirectBannerId() const;
    std::string GetDirectInterstitialId() const;
    std::string GetDirectVideoId() const;
    std::string GetDirectNativeId() const;
    static bool isTestAds() { return true; }

    // A rewarded video closed without paying out: nothing recorded for it may
    // be paid by a later video (the play reward tag back to 0, the sign-in
    // request cleared).
    static void ForgetUnpaidReward();
    // The hand-off itself (what Update runs when runMain is set).
    static void HandOffReward();

    ads::MobileAdsSdk* sdk() { return sdk_.get(); }

    // Back to the values of a fresh process (tests).
    static void ResetStatics();

    std::string_view TypeName() const override { return "GoogleAdsManager"; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::string DirectId(std::string_view format) const;
    bool Ready(std::string_view what) const;

    std::unique_ptr<ads::MobileAdsSdk> sdk_;
};

}  // namespace bv
