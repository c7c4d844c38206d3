#pragma once
// The advert facade: every interstitial and rewarded video the game shows goes
// through these static calls. They forward to one replaceable backend (the
// advert networks). Until a network is plugged in, the null backend answers:
// nothing is ever loaded, so a show does nothing but log, and no call ever
// lands on nothing.
#include <memory>

namespace bv {

// What the facade needs from an advert network. A rewarded video that is
// watched to the end hands its reward to the game later, on the main loop;
// the backend only reports readiness and starts shows.
class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual bool IsRewardedVideoLoaded() = 0;
    virtual void RequestRewardedVideo() = 0;
    virtual void ShowRewardedVideo() = 0;
    // Banner now, interstitial a little later (the network's own timing).
    virtual void RequestAds() = 0;
    virtual void ShowIntertitial() = 0;
};

// No network: never loaded; requests and shows are logged and dropped.
class NullAdBackend final : public AdBackend {
public:
    bool IsRewardedVideoLoaded() override { return false; }
    void RequestRewardedVideo() override;
    void ShowRewardedVideo() override;
    void RequestAds() override;
    void ShowIntertitial() override;
};

class OM_AdManager {
public:
    static bool IsRewardedVideoLoaded();
    static void RequestRewardedVideo();
    static void ShowRewardedVideo();
    static void RequestAds();
    static void ShowIntertitial();

    // Plugs in a backend; the facade owns it. Null puts the null backend back.
    static void SetBackend(std::unique_ptr<AdBackend> backend);
    static AdBackend& backend();
};

}  // namespace bv
