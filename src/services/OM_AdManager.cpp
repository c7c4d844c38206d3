#include "services/OM_AdManager.h"

#include "platform/engine/Log.h"

namespace bv {
namespace {

std::unique_ptr<AdBackend>& Slot() {
    static std::unique_ptr<AdBackend> backend = std::make_unique<NullAdBackend>();
    return backend;
}

}  // namespace

void NullAdBackend::RequestRewardedVideo() { Log::Debug("ADS", "no advert network: rewarded video not requested"); }
void NullAdBackend::ShowRewardedVideo() { Log::Info("ADS", "no advert network: rewarded video not shown"); }
void NullAdBackend::RequestAds() { Log::Debug("ADS", "no advert network: banner and interstitial not requested"); }
void NullAdBackend::ShowIntertitial() { Log::Info("ADS", "no advert network: interstitial not shown"); }

bool OM_AdManager::IsRewardedVideoLoaded() { return backend().IsRewardedVideoLoaded(); }
void OM_AdManager::RequestRewardedVideo() { backend().RequestRewardedVideo(); }
void OM_AdManager::ShowRewardedVideo() { backend().ShowRewardedVideo(); }
void OM_AdManager::RequestAds() { backend().RequestAds(); }
void OM_AdManager::ShowIntertitial() { backend().ShowIntertitial(); }

void OM_AdManager::SetBackend(std::unique_ptr<AdBackend> backend) {
    Slot() = backend ? std::move(backend) : std::make_unique<NullAdBackend>();
}

AdBackend& OM_AdManager::backend() { return *Slot(); }

}  // namespace bv
