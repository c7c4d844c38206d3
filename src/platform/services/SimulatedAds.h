#pragma once
// Simulated advert networks behind the two SDK interfaces of AdSdk.h. Nothing
// leaves the machine: a load succeeds or fails after a configured latency, by a
// fill rate drawn from the engine's advert stream (so a seed repeats a run), and a
// full-screen advert runs for its configured length of unscaled time.
//
// While a full-screen advert is open it covers the game as an advert activity
// covers a phone app: the app loses focus, game time stands still (time scale
// 0, put back at close) and, in a window, a high-sort-order canvas shows the
// advert with a countdown, a close button and a clickable body. A rewarded
// video pays out only when it runs to its end; closing it early pays nothing.
// Headless, a full-screen advert closes by itself at its end.
//
// Events are queued and delivered at the end of the runtime frame, in the order
// they happened. Owned by whoever creates it (the ad controllers); it registers
// itself with the runtime for the end-of-frame tick while it lives.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/services/AdSdk.h"

namespace bv {
class Settings;
class SimulatedAdOverlay;
}

namespace bv::ads {

enum class AdFormat { Banner, Interstitial, RewardedVideo };
std::string_view FormatName(AdFormat format);

struct SimulatedFormat {
    float loadLatencySeconds = 1.0f;
    float fillRate = 1.0f;       // 0..1
    float lengthSeconds = 5.0f;  // full-screen formats
};

struct SimulatedAdsConfig {
    SimulatedFormat banner{0.5f, 1.0f, 0.0f};
    SimulatedFormat interstitial{1.0f, 0.9f, 5.0f};
    SimulatedFormat rewardedVideo{2.0f, 0.9f, 15.0f};

    // "<prefix>.banner.loadLatencySeconds", ".fillRate", ".lengthSeconds" and the
    // same for "interstitial" and "rewardedVideo"; missing keys keep the defaults
    // above, out-of-range values are clamped (fill 0..1, times at least 0).
    static SimulatedAdsConfig FromSettings(const Settings& settings, std::string_view prefix);
    SimulatedFormat& of(AdFormat format);
    const SimulatedFormat& of(AdFormat format) const;
};

// What the next load of a format does, overriding the fill rate (tests).
enum class LoadOutcome { Fill, NoFill, Stall };

// The network both simulated SDKs share: slots per (format, unit id), one
// full-screen advert at a time, banners shown or hidden.
class SimulatedAdNetwork final : public RuntimeSystem {
public:
    // What the network reports; called at the end of a frame.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnLoaded(AdFormat format, const std::string& id) = 0;
        virtual void OnFailedToLoad(AdFormat format, const std::string& id, const std::string& error) = 0;
        virtual void OnOpened(AdFormat format, const std::string& id) = 0;
        virtual void OnRewarded(const std::string& id) = 0;
        virtual void OnClosed(AdFormat format, const std::string& id) = 0;
        virtual void OnClicked(AdFormat format, const std::string& id) = 0;
    };

    // `listener` must outlive the network.
    SimulatedAdNetwork(std::string name, const SimulatedAdsConfig& config, Listener& listener);
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    // ---- SDK side
    // Starts a load (true). A slot already loading ignores the request; one
    // already loaded reports "loaded" again; an empty id fails. Answers come
    // at the end of a frame.
    bool Request(AdFormat format, const std::string& id);
    bool IsLoaded(AdFormat format, const std::string& id) const;
    bool IsLoading(AdFormat format, const std::string& id) const;
    // Opens a loaded full-screen advert; false (logged) when it is not loaded
    // or another advert is open. The slot is used up by the show.
    bool Show(AdFormat format, const std::string& id);
    // A banner is shown once loaded unless hidden; hiding keeps it loaded.
    void SetBannerVisible(const std::string& id, bool visible);
    void DropBanner(const std::string& id);
    bool IsBannerVisible(const std::string& id) const;

    // ---- test and player control
    // The next `count` loads of `format` end as `outcome` instead of by the fill rate.
    void ForceNextLoads(AdFormat format, LoadOutcome outcome, int count = 1);
    // Headless full-screen adverts stay open until closed (a stalled advert).
    void SetShowsStall(bool stall) { showsStall_ = stall; }
    // Closes the open advert now, as its close button does. A rewarded video
    // closed before its end pays nothing. False when none is open.
    bool CloseShowing();
    // A tap on the open advert (or on a loaded, visible banner).
    bool ClickShowing();
    bool ClickBanner(const std::string& id);

    bool IsShowing() const { return showing_.has; }
    AdFormat showingFormat() const { return showing_.format; }
    const std::string& showingId() const { return showing_.id; }
    // Unscaled seconds left of the open advert.
    float showRemaining() const;
    int requests(AdFormat format) const { return requests_[Index(format)]; }
    int shows(AdFormat format) const { return shows_[Index(format)]; }
    int rewardsPaid() const { return rewardsPaid_; }
    const SimulatedAdsConfig& config() const { return config_; }
    SimulatedAdsConfig& config() { return config_; }
    const std::string& name() const { return name_; }

    void EndOfFrame() override;
    // While an advert covers the game the game gets no touches, clicks or
    // slider moves; in a window the overlay's own buttons still get theirs.
    // (The network registers when the ad controllers wake in the launch
    // scene, before any canvas, so it sees input before the UI does.)
    bool HandleInput(const InputEvent& e) override;

    // Called by the overlay when its object goes.
    void OverlayGone(SimulatedAdOverlay* overlay);

private:
    enum class SlotState { Empty, Loading, Loaded };
    struct Slot {
        SlotState state = SlotState::Empty;
        double readyAt = 0;  // unscaled time
        bool fills = true;
        bool stalled = false;
        bool visible = true;  // banners
    };
    struct Showing {
        bool has = false;
        AdFormat format = AdFormat::Interstitial;
        std::string id;
        double endsAt = 0;
        bool paid = false;
    };
    static int Index(AdFormat f) { return static_cast<int>(f); }
    using Key = std::pair<int, std::string>;
    // Looked up without copying the unit id into a key.
    using KeyView = std::pair<int, std::string_view>;
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.first != b.first ? a.first < b.first : std::string_view(a.second) < std::string_view(b.second);
        }
    };
    Slot* Find(AdFormat format, const std::string& id);
    const Slot* Find(AdFormat format, const std::string& id) const;
    LoadOutcome DrawOutcome(AdFormat format);
    void Close(bool byPlayer);
    // What the network has to report at the end of the frame. Kept in place
    // from frame to frame (ids keep their room), so posting takes nothing from
    // the heap once a few events have passed.
    enum class What { Loaded, FailedToLoad, Opened, Rewarded, Closed, Clicked };
    struct Posted {
        What what = What::Loaded;
        AdFormat format = AdFormat::Banner;
        std::string id;
        const std::string* error = nullptr;
    };
    struct PostedList {
        std::vector<Posted> items;  // the first `count` are due
        size_t count = 0;
    };
    void Post(What what, AdFormat format, const std::string& id, const std::string* error = nullptr);
    void Deliver(const Posted& p);
    void Cover(bool covered);
    void NotShown(AdFormat format, const std::string& id, const char* why) const;

    std::string name_;
    SimulatedAdsConfig config_;
    Listener& listener_;
    std::map<Key, Slot, KeyLess> slots_;
    std::deque<LoadOutcome> forced_[3];
    Showing showing_;
    Showing closing_;  // the show being closed, while its close is reported
    bool showsStall_ = false;
    bool covering_ = false;  // holds one outside stop of the game clock
    int requests_[3] = {0, 0, 0};
    int shows_[3] = {0, 0, 0};
    int rewardsPaid_ = 0;
    PostedList pending_, delivering_;
    SimulatedAdOverlay* overlay_ = nullptr;
};

// The mediation SDK over a simulated network.
class SimulatedMediationSdk final : public MediationAdsSdk, private SimulatedAdNetwork::Listener {
public:
    explicit SimulatedMediationSdk(const SimulatedAdsConfig& config);
    // Config from "ads.simulation.mediation" of the given settings.
    static std::unique_ptr<SimulatedMediationSdk> FromSettings(const Settings& settings);

    void LoadPlugins(const std::vector<std::string>& bannerIds, const std::vector<std::string>& interstitialIds,
                     const std::vector<std::string>& rewardedVideoIds) override;
    void RequestBanner(const std::string& adUnitId, BannerPosition position, int maxWidth, int maxHeight) override;
    void ShowBanner(const std::string& adUnitId, bool show) override;
    void DestroyBanner(const std::string& adUnitId) override;
    void RequestInterstitial(const std::string& adUnitId, const std::string& keywords,
                             const std::string& userDataKeywords) override;
    void ShowInterstitial(const std::string& adUnitId) override;
    void RequestRewardedVideo(const std::string& adUnitId, const RewardedVideoRequest& request) override;
    void ShowRewardedVideo(const std::string& adUnitId, const std::string& customData) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    bool IsRewardedVideoReady(const std::string& adUnitId) const override;
    void SetGameHooks(MediationGameHooks* hooks) override { hooks_ = hooks; }

    SimulatedAdNetwork& network() { return network_; }
    // What the calls asked for, for tests: one entry per call, "<op> <unit id>",
    // kept only once asked for (the game has no reader for an ever-growing list).
    void RecordCalls(bool on) { recordCalls_ = on; }
    const std::vector<std::string>& calls() const { return calls_; }
    const RewardedVideoRequest& lastRewardedRequest() const { return lastRewardedRequest_; }
    BannerPosition lastBannerPosition() const { return lastBannerPosition_; }
    std::pair<int, int> lastBannerMaxSize() const { return lastBannerMaxSize_; }
    const std::string& lastCustomData() const { return lastCustomData_; }

private:
    void OnLoaded(AdFormat format, const std::string& id) override;
    void OnFailedToLoad(AdFormat format, const std::string& id, const std::string& error) override;
    void OnOpened(AdFormat format, const std::string& id) override;
    void OnRewarded(const std::string& id) override;
    void OnClosed(AdFormat format, const std::string& id) override;
    void OnClicked(AdFormat format, const std::string& id) override;
    bool HasPlugin(AdFormat format, const std::string& id) const;
    void Note(std::string_view op, std::string_view id);
    void Refuse(AdFormat format, const std::string& id, std::string_view what);

    SimulatedAdNetwork network_;
    MediationGameHooks* hooks_ = nullptr;
    std::vector<std::string> plugins_[3];
    std::vector<std::string> calls_;
    bool recordCalls_ = false;
    RewardedVideoRequest lastRewardedRequest_;
    BannerPosition lastBannerPosition_ = BannerPosition::TopCenter;
    std::pair<int, int> lastBannerMaxSize_{0, 0};
    std::string lastCustomData_;
};

// The mobile ads SDK of the direct path over a simulated network.
class SimulatedMobileAdsSdk final : public MobileAdsSdk, private SimulatedAdNetwork::Listener {
public:
    explicit SimulatedMobileAdsSdk(const SimulatedAdsConfig& config);
    ~SimulatedMobileAdsSdk() override;
    // Config from "ads.simulation.direct" of the given settings.
    static std::unique_ptr<SimulatedMobileAdsSdk> FromSettings(const Settings& settings);

    std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 BannerPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    RewardBasedVideoAd& RewardBasedVideo() override;

    SimulatedAdNetwork& network() { return network_; }
    // Test devices of the last request, any format.
    const AdRequest& lastRequest() const { return lastRequest_; }

    // Used by the SDK's own ad objects.
    struct Views;
    Views& views() { return *views_; }
    void NoteRequest(const AdRequest& request) { lastRequest_ = request; }

private:
    void OnLoaded(AdFormat format, const std::string& id) override;
    void OnFailedToLoad(AdFormat format, const std::string& id, const std::string& error) override;
    void OnOpened(AdFormat format, const std::string& id) override;
    void OnRewarded(const std::string& id) override;
    void OnClosed(AdFormat format, const std::string& id) override;
    void OnClicked(AdFormat format, const std::string& id) override;

    SimulatedAdNetwork network_;
    std::unique_ptr<Views> views_;
    AdRequest lastRequest_;
};

}  // namespace bv::ads
