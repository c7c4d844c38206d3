/*
 * Runs the load, show and close cycle of three advert kinds, driven by SDK events. The request
 * methods subscribe handlers before they load; the handlers set static flags, and the show methods
 * test these, so showing before a load has finished does nothing. The flags are shared by all
 * instances, while the banner and interstitial belong to one object. After closing, a video
 * requests its successor directly and an interstitial asks through OM_AdManager.
 */
#include "services/GoogleAds.h"

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "services/GoogleAdsManager.h"
#include "services/OM_AdManager.h"

namespace bv {

// Only the flags are reset; an existing object keeps its views and handlers.
void GoogleAds::ResetStatics() {
    isbannerLoaded = isbannerOnShow = isShowOnLoaded = isInterstitialLoaded = isVideoLoaded = false;
    loadingRewardedVideo = isComepleteWatchVideo = isReloadBanner = isReloadIntertitial = isInited = false;
}

GoogleAds::GoogleAds(ads::MobileAdsSdk& sdk, std::string testDeviceId)
    : sdk_(sdk), testDeviceId_(std::move(testDeviceId)) {
    if (!isInited) isbannerLoaded = isbannerOnShow = isShowOnLoaded = isInterstitialLoaded = isVideoLoaded = false;
    isInited = true;
}

// The rewarded video belongs to the SDK and lives on after this object, so handlers that captured
// this must be removed. An event newly subscribed in RequestVideoReward needs its line here too.
GoogleAds::~GoogleAds() {
    if (rewardBasedVideo_) {
        rewardBasedVideo_->OnAdLoaded.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdFailedToLoad.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdOpening.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdStarted.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdRewarded.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdClosed.UnsubscribeAll(this);
        rewardBasedVideo_->OnAdLeavingApplication.UnsubscribeAll(this);
    }
}

ads::AdRequest GoogleAds::TestRequest() const {
    ads::AdRequestBuilder b;
    b.AddTestDevice(ads::AdRequestBuilder::kSimulator);
    if (!testDeviceId_.empty()) b.AddTestDevice(testDeviceId_);
    return b.Build();
}

void GoogleAds::RequestBanner(ads::BannerPosition position) {
    // A banner put aside by DestroyBanner is finally freed here, and a current one is freed by the
    // assignment below, so this must not run inside either view's own event.
    retiredBanner_.reset();
    if (bannerView_) bannerView_->Destroy();
    bannerView_ = sdk_.CreateBannerView(bannerId, ads::AdSize::Banner, position);
    // The handler captures the plain pointer because the view keeps its address when it moves to
    // retiredBanner_, while bannerView_ becomes null.
    ads::BannerView* view = bannerView_.get();
    view->OnAdLoaded.Subscribe([this, view] {
        // Set before the facade is called, because ShowBanner in this class returns at once while
        // the flag is false.
        isbannerLoaded = true;
        if (!isShowOnLoaded) view->Hide();
        OM_AdManager::ShowBanner();
    });
    view->OnAdFailedToLoad.Subscribe([this](std::string) {
        Log::Info("ADS", "Banner_OnAdFailedToLoad");
        DestroyBanner();
        // A failed load only leaves a mark for a later reload; requesting here would free the view
        // whose event is still running.
        isReloadBanner = true;
    });
    view->OnAdOpening.Subscribe([] { isbannerOnShow = true; });
    view->LoadAd(TestRequest());
}

void GoogleAds::ShowBanner() {
    if (!isbannerLoaded || !bannerView_) return;
    isShowOnLoaded = true;
    bannerView_->Show();
}

void GoogleAds::HideBanner() {
    // Clearing this also covers a banner still loading: its OnAdLoaded handler finds false and
    // hides the view.
    isShowOnLoaded = false;
    if (bannerView_) bannerView_->Hide();
}

void GoogleAds::DestroyBanner() {
    // Both flags are cleared before the null test, so they end up false even when there is no
    // view.
    isbannerLoaded = false;
    isShowOnLoaded = false;
    if (!bannerView_) return;
    bannerView_->Destroy();
    // This may run inside the view's own event: keep it alive until later.
    retiredBanner_ = std::move(bannerView_);
}

void GoogleAds::RequestInterstitial() {
    if (isInterstitialLoaded) return;
    if (interstitial_) {
        interstitial_->Destroy();
        // The request may come out of the old advert's closing event, so the old object is put
        // aside, not freed. It goes when the next one is retired or this object ends.
        retiredInterstitial_ = std::move(interstitial_);
    }
    interstitial_ = sdk_.CreateInterstitial(interstitialId);
    interstitial_->OnAdLoaded.Subscribe([] { isInterstitialLoaded = true; });
    interstitial_->OnAdFailedToLoad.Subscribe([](std::string) {
        isInterstitialLoaded = false;
        isReloadIntertitial = true;
    });
    interstitial_->OnAdOpening.Subscribe([this] {
        // The game stands still behind the advert; the stop composes with
        // the pause menu's own.
        if (!stoppingTime_) Time::BeginOutsideStop();
        stoppingTime_ = true;
        OnInterstitialOpening.Raise();
    });
    interstitial_->OnAdClosed.Subscribe([this] {
        // The flag pairs each begin with one end: two opening events start a single stop, and a
        // close without an opening ends none.
        if (stoppingTime_) Time::EndOutsideStop();
        stoppingTime_ = false;
        // Must be false before the next advert is requested, since RequestInterstitial returns at
        // once while it is true.
        isInterstitialLoaded = false;
        OM_AdManager::RequestIntertitial();
    });
    interstitial_->LoadAd(TestRequest());
}

void GoogleAds::ShowInterstitial() {
    if (!isInterstitialLoaded || !interstitial_) return;
    interstitial_->Show();
    // Cleared on showing, without waiting for the close event, so a second call does not show the
    // same advert again.
    isInterstitialLoaded = false;
}

void GoogleAds::RequestVideoReward() {
    if (isVideoLoaded) return;
    loadingRewardedVideo = true;
    rewardBasedVideo_ = &sdk_.RewardBasedVideo();
    // The SDK's one video object is reused for every load, so handlers are attached only once per
    // GoogleAds; attaching them again would raise VideoRewarded twice for one reward.
    if (!handleRewardedVideoSet) {
        handleRewardedVideoSet = true;
        ads::RewardBasedVideoAd& v = *rewardBasedVideo_;
        v.OnAdLoaded.Subscribe(
            [] {
                loadingRewardedVideo = false;
                isVideoLoaded = true;
            },
            this);
        v.OnAdFailedToLoad.Subscribe(
            [](std::string) {
                loadingRewardedVideo = false;
                isVideoLoaded = false;
            },
            this);
        v.OnAdOpening.Subscribe([this] { VideoOpened.Raise(); }, this);
        v.OnAdStarted.Subscribe([this] { VideoStarted.Raise(); }, this);
        v.OnAdRewarded.Subscribe(
            [this](std::string type, float amount) {
                // Only notes that the reward was earned; whether runMain is set is decided in the
                // close handler.
                isComepleteWatchVideo = true;
                VideoRewarded.Raise(type, amount);
            },
            this);
        v.OnAdClosed.Subscribe(
            [this] {
                isVideoLoaded = false;
                // Only a video watched to its end is paid; one closed early
                // drops what its caller recorded.
                if (isComepleteWatchVideo)
                    GoogleAdsManager::runMain = true;
                else
                    GoogleAdsManager::ForgetUnpaidReward();
                // Reset after the decision, so the next video starts as unwatched. The request
                // below goes through only because isVideoLoaded was cleared above.
                isComepleteWatchVideo = false;
                RequestVideoReward();
            },
            this);
        v.OnAdLeavingApplication.Subscribe([] {}, this);
    }
    rewardBasedVideo_->LoadAd(ads::AdRequestBuilder().Build(), videoId);
}

void GoogleAds::ShowVideoReward() {
    if (!isVideoLoaded || !rewardBasedVideo_) return;
    rewardBasedVideo_->Show();
}

void GoogleAds::HandleNativeAdLoaded() {
    isNativeAdLoaded = true;
    Log::Info("ADS", "Ad loaded");
}

void GoogleAds::HandleNativeAdFailedToLoad(std::string_view message) {
    isNativeAdLoaded = false;
    Log::Info("ADS", "Ad failed to load: " + std::string(message));
}

}  // namespace bv
