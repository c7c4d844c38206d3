/*
 * Passes the game's advert requests and shows on to an SDK object it owns, and turns the SDK's
 * callbacks into static flags and a saved tap count. Awake makes the SDK and hooks this object in,
 * Start loads the plug-ins, and OnDestroy undoes both. Requests and shows go through MayCall
 * first. Taps come back through the click hooks to AdClick, which withdraws adverts once the cap
 * is reached. For rewarded videos, the reward hook raises a flag that the close hook reads.
 */
#include "services/MediationAdController.h"

#include <cstdio>

#include "platform/engine/Log.h"
#include "platform/engine/SingleInstance.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/services/Settings.h"
#include "platform/services/SimulatedAds.h"
#include "profile/AppInitInfo.h"
#include "services/GoogleAdsManager.h"

namespace bv {
namespace {

std::unique_ptr<ads::MediationAdsSdk> SimulatedMediationSdkFromSettings() {
    return ads::SimulatedMediationSdk::FromSettings(Settings::Instance());
}

}  // namespace

// sdkFactory and the tap count in AppInitInfo are not touched here, so a factory set beforehand
// stays in force.
void MediationAdController::ResetStatics() {
    instance = nullptr;
    IsReadyRewardedVideo = false;
    loadingRewardedVideo = false;
}

// Reached means at or past the cap: with a cap of 5 the fifth tap gives 5 >= 5, and a cap of 0
// blocks adverts before the first tap.
bool MediationAdController::ClickCapReached() { return AppInitInfo::AdClicks >= AppInitInfo::ToadyAdClicksNum; }

void MediationAdController::Awake() {
    // A losing copy stops here, so its sdk_ stays null and its later calls end at the null checks.
    if (!KeepFirstInstance(instance, this)) return;
    const Settings& s = Settings::Instance();
    bannerAdUnits = s.GetStringList("ads.mediation.bannerUnitIds");
    interstitialAdUnits = s.GetStringList("ads.mediation.interstitialUnitIds");
    rewardedVideoAdUnits = s.GetStringList("ads.mediation.rewardedVideoUnitIds");
    rewardedRichMediaAdUnits = s.GetStringList("ads.mediation.rewardedRichMediaUnitIds");
    rewardedKeywords = s.GetString("ads.mediation.rewardedKeywords");
    // The factory has to be set before this point, and it may return null; the controller then
    // lives on without an SDK and MayCall logs each skipped call.
    sdk_ = sdkFactory ? sdkFactory() : SimulatedMediationSdkFromSettings();
    if (sdk_) sdk_->SetGameHooks(this);
}

void MediationAdController::Start() {
    if (instance != this || !sdk_) return;
    // The rich-media units play as rewarded videos: their plug-ins load with them.
    std::vector<std::string> rewarded = rewardedVideoAdUnits;
    // Only this local list is joined. rewardedVideoAdUnits itself keeps its own ids, and those are
    // the ones the request and show loops go over.
    rewarded.insert(rewarded.end(), rewardedRichMediaAdUnits.begin(), rewardedRichMediaAdUnits.end());
    sdk_->LoadPlugins(bannerAdUnits, interstitialAdUnits, rewarded);
}

void MediationAdController::OnDestroy() {
    if (instance != this) return;
    // Released here, while every object is still alive: the SDK takes its
    // advert overlay with it.
    if (sdk_) sdk_->SetGameHooks(nullptr);
    // The hooks are detached first, so the SDK holds no pointer to this object while it is being
    // torn down.
    sdk_.reset();
    ReleaseInstance(instance, this);
}

bool MediationAdController::MayCall(std::string_view what) {
    if (!sdk_) {
        bv::Log::Warning("ADS", std::string("mediation: no SDK; ") + std::string(what) + " skipped");
        return false;
    }
    // Skipped silently: the cap is the normal end of a day's adverts.
    return !ClickCapReached();
}

void MediationAdController::RequestBannerAd() {
    if (!MayCall("banner request")) return;
    // The position list is public and may be changed; with fewer than two entries the top centre
    // is used instead of reading past its end.
    const ads::BannerPosition at = bannerPositions.size() > 1 ? bannerPositions[1] : ads::BannerPosition::TopCenter;
    for (const std::string& id : bannerAdUnits) sdk_->RequestBanner(id, at, kBannerMaxWidth, kBannerMaxHeight);
}

void MediationAdController::ShowBannerAd() {
    if (!MayCall("banner show")) return;
    for (const std::string& id : bannerAdUnits) sdk_->ShowBanner(id, true);
}

void MediationAdController::HideBannerAd() {
    // The cap is not checked here because AdClick calls this just after the cap is reached, when
    // MayCall would refuse and leave the banner up.
    if (!sdk_) return;
    for (const std::string& id : bannerAdUnits) sdk_->ShowBanner(id, false);
}

void MediationAdController::DestoryBannerAd() {
    if (!sdk_) return;
    for (const std::string& id : bannerAdUnits) sdk_->DestroyBanner(id);
}

void MediationAdController::RequestInterstitialAd() {
    if (!MayCall("interstitial request")) return;
    for (const std::string& id : interstitialAdUnits) sdk_->RequestInterstitial(id, "", "");
}

void MediationAdController::ShowInterstitialAd() {
    if (!MayCall("interstitial show")) return;
    for (const std::string& id : interstitialAdUnits) sdk_->ShowInterstitial(id);
}

void MediationAdController::RequestRewardedVideo() {
    if (!MayCall("rewarded-video request")) return;
    // Filled in place each time: after the first request its texts have their
    // room, and a request after a level takes nothing from the heap.
    rewardedRequest_.keywords = rewardedKeywords;
    rewardedRequest_.latitude = kLatitude;
    rewardedRequest_.longitude = kLongitude;
    rewardedRequest_.customerId.assign(kCustomerId);
    for (const std::string& id : rewardedVideoAdUnits) {
        // Both flags are set before the SDK call, so an answer that arrives during the call is not
        // overwritten afterwards.
        IsReadyRewardedVideo = false;
        loadingRewardedVideo = true;
        sdk_->RequestRewardedVideo(id, rewardedRequest_);
    }
}

void MediationAdController::ShowRewardedVideo() {
    if (!MayCall("rewarded-video show")) return;
    // The default text is only a marker for "nothing set"; the SDK gets an empty string in its
    // place.
    const std::string custom = rewardedCustomData == kNoCustomData ? std::string() : rewardedCustomData;
    for (const std::string& id : rewardedVideoAdUnits) {
        sdk_->ShowRewardedVideo(id, custom);
        // A shown video is used up, so the flag stays down until the loaded hook raises it again.
        IsReadyRewardedVideo = false;
    }
}

void MediationAdController::AdClick() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    // Tested before the increment, so the time is stored only for the tap that takes the count
    // from 0 to 1.
    if (AppInitInfo::AdClicks == 0) prefs.SetString("FirstAdClickTime", Clock::NowText());
    ++AppInitInfo::AdClicks;
    prefs.SetInt(AppInitInfo::AD_CLICKS, AppInitInfo::AdClicks);
    if (ClickCapReached()) {
        bv::Log::Info("ADS", "advert taps reached today's cap of " + std::to_string(AppInitInfo::ToadyAdClicksNum) +
                                 "; no more adverts this period");
        HideBannerAd();
        // A video that loaded before the cap was reached is withdrawn too, since ShowRewardedVideo
        // would now refuse it.
        IsReadyRewardedVideo = false;
    }
}

void MediationAdController::OnBannerClicked(std::string_view) { AdClick(); }
void MediationAdController::OnInterstitialClicked(std::string_view) { AdClick(); }
void MediationAdController::OnRewardedVideoClicked(std::string_view) { AdClick(); }

void MediationAdController::OnRewardedVideoLoaded(std::string_view) {
    // A video that arrives after the cap cannot be shown: it is not offered.
    IsReadyRewardedVideo = !ClickCapReached();
    loadingRewardedVideo = false;
}

void MediationAdController::OnRewardedVideoFailedToLoad(std::string_view adUnitId, std::string_view error) {
    loadingRewardedVideo = false;
    IsReadyRewardedVideo = false;
    char line[256];  // on the stack: a failed load after a level takes nothing from the heap
    // A string_view need not end in a zero byte, so each text is printed with its explicit length.
    // Longer lines are cut to 255 characters plus the terminator.
    std::snprintf(line, sizeof line, "rewarded video %.*s failed to load: %.*s", static_cast<int>(adUnitId.size()),
                  adUnitId.data(), static_cast<int>(error.size()), error.data());
    bv::Log::Info("ADS", line);
}

void MediationAdController::OnRewardedVideoReceivedReward(std::string_view, std::string_view, float) {
    // Nothing is paid here. The flag also tells OnRewardedVideoClosed that this video earned its
    // reward, so it has to be raised before that hook runs.
    GoogleAdsManager::runMain = true;
}

void MediationAdController::OnRewardedVideoClosed(std::string_view) {
    // Closed without a payout: what the caller recorded for this video must not
    // be paid by the next one.
    if (!GoogleAdsManager::runMain) GoogleAdsManager::ForgetUnpaidReward();
}

}  // namespace bv
