/*
 * Sends advert calls down one of three routes. A plugged-in backend, when set, takes the five
 * calls it implements; otherwise they go to the mediation controller, while the direct calls go to
 * the facade's own GoogleAdsManager. A missing target turns a request or show into a logged no-op,
 * so callers need no check of their own. The loaded-state queries for interstitials and banners
 * read static flags in GoogleAds, whichever route is in use. The start-up routine drives the same
 * static calls after two timed waits.
 */
#include "services/OM_AdManager.h"

#include <exception>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SingleInstance.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "profile/AppInitInfo.h"
#include "services/GoogleAds.h"
#include "services/GoogleAdsManager.h"
#include "services/MediationAdController.h"
#include "services/RemoteSettingsHandler.h"

namespace bv {
namespace {

// A function-local static exists from the first call, whatever the order in which globals are
// built. The reference lets SetBackend replace the pointer.
std::unique_ptr<AdBackend>& Override() {
    static std::unique_ptr<AdBackend> backend;
    return backend;
}

MediationAdController* Mediation(std::string_view what) {
    if (MediationAdController::instance) return MediationAdController::instance;
    bv::Log::Debug("ADS", "no mediation controller; " + std::string(what) + " skipped");
    return nullptr;
}

// Runs a direct-path call on the facade's GoogleAdsManager, logging any failure.
template <class Fn>
void Direct(std::string_view what, Fn&& fn) {
    // Null when there is no facade as well as when the facade has no manager, so both end in the
    // same skip.
    GoogleAdsManager* g = OM_AdManager::ads ? OM_AdManager::ads->googleAdsManager : nullptr;
    if (!g) {
        bv::Log::Debug("ADS", "no direct-path manager; " + std::string(what) + " skipped");
        return;
    }
    // Only std::exception and types derived from it stop here; anything else passes through to the
    // caller.
    try {
        fn(*g);
    } catch (const std::exception& e) {
        bv::Log::Warning("ADS", std::string(what) + " failed: " + e.what());
    }
}

}  // namespace

void OM_AdManager::SetBackend(std::unique_ptr<AdBackend> backend) { Override() = std::move(backend); }

void OM_AdManager::Awake() {
    if (!KeepFirstInstance(ads, this)) return;
}

void OM_AdManager::OnDestroy() { ReleaseInstance(ads, this); }

void OM_AdManager::Start() {
    // A copy that is not the registered facade must not start a second round of requests.
    if (ads != this) return;
    // Every platform this game runs on counts as a phone here.
    StartRoutine(StartupAds());
}

Routine OM_AdManager::StartupAds() {
    Log("init OM AdManager Start");
    co_await WaitSeconds(kStartupAdsDelay);
    // The first launch skips the adverts but not the wait, so the video request still comes 3 + 2
    // = 5 seconds in. On later launches the interstitial request follows at 3 + 5 = 8 seconds.
    if (!AppInitInfo::isFirstOpenApp) RequestAds();
    co_await WaitSeconds(kStartupVideoDelay);
    // Tested here because RequestRewardedVideo itself does not look at this setting.
    if (RemoteSettingsHandler::Current().display_video_ads) RequestRewardedVideo();
}

void OM_AdManager::RequestAds() {
    // The backend is asked before the network test, so it gets the call offline too.
    if (Override()) return Override()->RequestAds();
    if (!IsInternetConnection()) {
        bv::Log::Info("ADS", "network error no request ad");
        return;
    }
    bv::Log::Info("ADS", "network ok request ad");
    RequestBanner();
    if (ads)
        ads->Invoke([] { RequestIntertitial(); }, kInterstitialRequestDelay);
    else
        Runtime::Get().DelayedCall(kInterstitialRequestDelay, [] { RequestIntertitial(); });
}

void OM_AdManager::RequestBanner() {
    if (!RemoteSettingsHandler::Current().display_banner_ads) return;
    if (MediationAdController* m = Mediation("banner request")) m->RequestBannerAd();
}

void OM_AdManager::RequestIntertitial() {
    // Evaluated when the delayed call fires, so a network lost during the 5 seconds, or an
    // interstitial loaded meanwhile, stops the request.
    if (!RemoteSettingsHandler::Current().display_interstitial_ads || !IsInternetConnection() ||
        IsInterstitialLoaded())
        return;
    if (MediationAdController* m = Mediation("interstitial request")) m->RequestInterstitialAd();
}

void OM_AdManager::ShowIntertitial() {
    if (Override()) return Override()->ShowIntertitial();
    if (MediationAdController* m = Mediation("interstitial show")) m->ShowInterstitialAd();
}

bool OM_AdManager::IsRewardedVideoLoaded() {
    if (Override()) return Override()->IsRewardedVideoLoaded();
    return MediationAdController::IsReadyRewardedVideo;
}

void OM_AdManager::RequestRewardedVideo() {
    if (Override()) return Override()->RequestRewardedVideo();
    if (MediationAdController* m = Mediation("rewarded-video request")) m->RequestRewardedVideo();
}

void OM_AdManager::ShowRewardedVideo() {
    if (Override()) return Override()->ShowRewardedVideo();
    if (MediationAdController* m = Mediation("rewarded-video show")) m->ShowRewardedVideo();
}

bool OM_AdManager::IsInterstitialLoaded() { return GoogleAds::isInterstitialLoaded; }

bool OM_AdManager::IsInternetConnection() { return Device::IsNetworkReachable(); }

// Banner calls have no counterpart in AdBackend and go to the controller even while a backend is
// set.
void OM_AdManager::ShowBanner() {
    if (MediationAdController* m = Mediation("banner show")) m->ShowBannerAd();
}

void OM_AdManager::HideAllBanner() {
    if (MediationAdController* m = Mediation("banner hide")) m->HideBannerAd();
}

bool OM_AdManager::IsBannerShowOnLoaded() { return GoogleAds::isbannerOnShow; }

std::string OM_AdManager::GetRateLink() {
    const Settings& s = Settings::Instance();
    // The same store form on every platform (the rating panel's rate button is the one that tells iOS apart).
    const std::string prefix = s.GetString("store.androidPagePrefix", "market://details?id=");
    // The package id is appended directly, so a configured prefix has to end where the id belongs,
    // as the default does with "id=".
    return prefix + Device::PackageId();
}

void OM_AdManager::Rate() { Device::OpenURL(GetRateLink()); }

void OM_AdManager::RequestDirectBanner() {
    Direct("direct banner request", [](GoogleAdsManager& g) { g.RequestBanner(); });
}
void OM_AdManager::ShowDirectBanner() {
    Direct("direct banner show", [](GoogleAdsManager& g) { g.ShowBanner(); });
}
void OM_AdManager::HideDirectBanner() {
    Direct("direct banner hide", [](GoogleAdsManager& g) { g.HideBanner(); });
}
void OM_AdManager::DestroyDirectBanner() {
    Direct("direct banner destroy", [](GoogleAdsManager& g) { g.DestroyBanner(); });
}
void OM_AdManager::RequestDirectInterstitial() {
    Direct("direct interstitial request", [](GoogleAdsManager& g) { g.RequestInterstitial(); });
}
void OM_AdManager::ShowDirectInterstitial() {
    Direct("direct interstitial show", [](GoogleAdsManager& g) { g.ShowInterstitial(); });
}
void OM_AdManager::RequestNativeAds() {
    Direct("native request", [](GoogleAdsManager& g) { g.RequestNativeAds(); });
}
// Bypasses Direct, which returns nothing: a missing facade or manager reads as false without a log
// line, and an exception is not caught here.
bool OM_AdManager::IsNativeAdsLoaded() {
    return ads && ads->googleAdsManager && ads->googleAdsManager->IsNativeAdsLoaded();
}
void OM_AdManager::ShowNativeAds() {
    Direct("native show", [](GoogleAdsManager& g) { g.ShowNativeAds(); });
}

}  // namespace bv
