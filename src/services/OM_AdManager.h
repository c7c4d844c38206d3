#pragma once
// The advert facade: every banner, interstitial and rewarded video the game
// shows goes through it. The calls are static so game code can make them with
// or without a live facade object; they reach the mediation controller
// (MediationAdController) and, for the dormant direct path, the facade's
// GoogleAdsManager. With no controller alive (a screen built alone in a test)
// requests and shows are logged and dropped and nothing reads as loaded.
//
// The facade object is kept across scene changes; the first live one is `ads`
// and a later copy destroys itself when it wakes. When it starts it requests
// the first adverts (3 s after start, unless this is the first launch) and a
// rewarded video (5 s after start, when display_video_ads is on).
//
// A rewarded video's reward arrives later, on the main loop, one frame after
// the payout (GoogleAdsManager): the caller records what it is for first.
#include <memory>
#include <string>

#include "services/AppBehaviour.h"

namespace bv {

class GoogleAdsManager;

// A stand-in advert network for tests of other subsystems: while one is set,
// the five calls the play screen makes go to it instead of the mediation path.
class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual bool IsRewardedVideoLoaded() = 0;
    virtual void RequestRewardedVideo() = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void RequestAds() = 0;
    virtual void ShowIntertitial() = 0;
};

class OM_AdManager : public AppBehaviour {
public:
    // The fixed wait between the banner and the interstitial request.
    static constexpr float kInterstitialRequestDelay = 5.0f;
    static constexpr float kStartupAdsDelay = 3.0f;
    static constexpr float kStartupVideoDelay = 2.0f;  // after the start-up adverts

    enum class TypeAd { ADMOB, FAN, RICHADX };

    static inline OM_AdManager* ads = nullptr;
    GoogleAdsManager* googleAdsManager = nullptr;
    // Consulted by nothing.
    float DelayToShowInterstitial = 0;
    float timeStamp = 0;
    TypeAd bannerType = TypeAd::ADMOB;
    TypeAd intertitialType = TypeAd::ADMOB;

    // Banner now and interstitial 5 s later, when the network is reachable.
    static void RequestAds();
    // When display_banner_ads is on.
    static void RequestBanner();
    // When display_interstitial_ads is on, the network is reachable and the
    // direct path holds no interstitial.
    static void RequestIntertitial();
    static void ShowIntertitial();
    static bool IsRewardedVideoLoaded();
    static void RequestRewardedVideo();
    static void ShowRewardedVideo();
    static bool IsInterstitialLoaded();
    static bool IsInternetConnection();
    static void ShowBanner();
    static void HideAllBanner();
    static bool IsBannerShowOnLoaded();
    // The store's app page of this game.
    static std::string GetRateLink();
    static void Rate();

    // Direct path; an exception is caught and its message logged.
    static void RequestDirectBanner();
    static void ShowDirectBanner();
    static void HideDirectBanner();
    static void DestroyDirectBanner();
    static void RequestDirectInterstitial();
    static void ShowDirectInterstitial();
    static void RequestNativeAds();
    static bool IsNativeAdsLoaded();
    static void ShowNativeAds();

    // Plugs in a stand-in network (tests); null goes back to the mediation path.
    static void SetBackend(std::unique_ptr<AdBackend> backend);

    std::string_view TypeName() const override { return "OM_AdManager"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine StartupAds();
};

}  // namespace bv
