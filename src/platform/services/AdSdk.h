#pragma once
// What the game needs from the two advert SDKs. The game's own policy (click
// cap, ready flags, reward hand-off) lives in services/; these are the SDKs'
// operations and event hooks, with the arguments the game passes.
//
// Threading: every call and every event happens on the main thread. SDKs
// deliver their events between frames (at the end of a runtime frame), never
// from inside the call that caused them, as a real SDK posts its callbacks.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"

namespace bv::ads {

// The mediation SDK's banner positions, in the SDK's numeric order.
enum class BannerPosition { TopLeft = 0, TopCenter = 1, TopRight = 2, Centered = 3, BottomLeft = 4, BottomCenter = 5, BottomRight = 6 };

// Arguments of a mediation rewarded-video request.
struct RewardedVideoRequest {
    std::vector<std::string> mediationSettings;
    std::string keywords;  // comma-separated
    std::vector<std::string> userDataKeywords;
    double latitude = 0;
    double longitude = 0;
    std::string customerId;
};

// The game's additions to the mediation SDK's hooks. The SDK calls them before
// it raises the matching public event. Owned by the caller of SetGameHooks and
// must outlive the registration.
class MediationGameHooks {
public:
    virtual ~MediationGameHooks() = default;
    virtual void OnBannerClicked(std::string_view adUnitId) = 0;
    virtual void OnInterstitialClicked(std::string_view adUnitId) = 0;
    virtual void OnRewardedVideoClicked(std::string_view adUnitId) = 0;
    virtual void OnRewardedVideoLoaded(std::string_view adUnitId) = 0;
    virtual void OnRewardedVideoFailedToLoad(std::string_view adUnitId, std::string_view error) = 0;
    virtual void OnRewardedVideoReceivedReward(std::string_view adUnitId, std::string_view type, float amount) = 0;
    // Closed, after a reward event when one came.
    virtual void OnRewardedVideoClosed(std::string_view adUnitId) = 0;
};

class MediationAdsSdk {
public:
    virtual ~MediationAdsSdk() = default;

    // Loads the network plug-ins for these unit ids; requests for ids not loaded
    // here fail.
    virtual void LoadPlugins(const std::vector<std::string>& bannerIds, const std::vector<std::string>& interstitialIds,
                             const std::vector<std::string>& rewardedVideoIds) = 0;
    virtual void RequestBanner(const std::string& adUnitId, BannerPosition position, int maxWidth, int maxHeight) = 0;
    virtual void ShowBanner(const std::string& adUnitId, bool show) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;
    virtual void RequestInterstitial(const std::string& adUnitId, const std::string& keywords,
                                     const std::string& userDataKeywords) = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;
    virtual void RequestRewardedVideo(const std::string& adUnitId, const RewardedVideoRequest& request) = 0;
    // Empty customData means none.
    virtual void ShowRewardedVideo(const std::string& adUnitId, const std::string& customData) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual bool IsRewardedVideoReady(const std::string& adUnitId) const = 0;

    // Null removes the hooks.
    virtual void SetGameHooks(MediationGameHooks* hooks) = 0;

    // Public events, raised after the game's hooks (unit id first). The texts
    // are passed by reference: an event nobody listens to copies no unit id.
    Event<const std::string&> onBannerLoaded;
    Event<const std::string&, const std::string&> onBannerFailed;
    Event<const std::string&> onBannerClicked;
    Event<const std::string&> onInterstitialLoaded;
    Event<const std::string&, const std::string&> onInterstitialFailed;
    Event<const std::string&> onInterstitialShown;
    Event<const std::string&> onInterstitialClicked;
    Event<const std::string&> onInterstitialDismissed;
    Event<const std::string&> onRewardedVideoLoaded;
    Event<const std::string&, const std::string&> onRewardedVideoFailed;
    Event<const std::string&> onRewardedVideoShown;
    Event<const std::string&> onRewardedVideoClicked;
    Event<const std::string&, const std::string&, float> onRewardedVideoReceivedReward;
    Event<const std::string&> onRewardedVideoClosed;
};

// ---- the mobile ads SDK of the direct path

struct AdRequest {
    std::vector<std::string> testDevices;
};

class AdRequestBuilder {
public:
    // The SDK's own name for its simulator as a test device.
    static constexpr std::string_view kSimulator = "SIMULATOR";
    AdRequestBuilder& AddTestDevice(std::string_view id) {
        request_.testDevices.emplace_back(id);
        return *this;
    }
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

enum class AdSize { Banner };  // the standard 320 x 50 banner

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // After Destroy the view loads and shows nothing more.
    virtual void Destroy() = 0;
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
};

class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdStarted;
    Event<std::string, float> OnAdRewarded;  // reward type, amount
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;
};

class MobileAdsSdk {
public:
    virtual ~MobileAdsSdk() = default;
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         BannerPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    // The SDK's one rewarded-video object; lives as long as the SDK.
    virtual RewardBasedVideoAd& RewardBasedVideo() = 0;
};

}  // namespace bv::ads
