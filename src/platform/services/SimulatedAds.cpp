/*
 * Simulates advert networks in memory: requests become timed slots, one full-screen advert at a
 * time can be open, and outcomes are queued as events. SimulatedAdNetwork holds that state, and
 * its EndOfFrame finishes due loads, ends the open advert and then delivers the queue to its
 * Listener. Two SDK classes each own a network and are its listener: one turns the events into
 * hooks and id-carrying events, the other raises them on the banner, interstitial and rewarded
 * objects it handed out. Timing runs on unscaled time, because an open advert stops the game
 * clock.
 */
#include "platform/services/SimulatedAds.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/render/Display.h"
#include "platform/services/Settings.h"
#include "platform/services/SimulatedAdOverlay.h"

namespace bv::ads {
namespace {

// Indexed by AdFormat's numeric value, so the order must match the enumerators.
constexpr const char* kFormatKeys[3] = {"banner", "interstitial", "rewardedVideo"};

// Without a visible window no overlay is made; the advert then ends by its time or through
// CloseShowing.
bool Windowed() { return Display::isOpen() && !Display::headless(); }

}  // namespace

std::string_view FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewarded video";
    }
    // Reached only by a value outside the three enumerators.
    return "advert";
}

// Builds keys such as "ads.simulation.mediation.banner.fillRate". The default already in each
// field is passed as the fallback, so a missing or mistyped key keeps it. Values are forced into
// range: a latency of -2 becomes 0 and a fill rate of 1.5 becomes 1.
SimulatedAdsConfig SimulatedAdsConfig::FromSettings(const Settings& settings, std::string_view prefix) {
    SimulatedAdsConfig c;
    for (int i = 0; i < 3; ++i) {
        SimulatedFormat& f = c.of(static_cast<AdFormat>(i));
        const std::string base = std::string(prefix) + "." + kFormatKeys[i] + ".";
        f.loadLatencySeconds = std::max(0.0f, settings.GetFloat(base + "loadLatencySeconds", f.loadLatencySeconds));
        f.fillRate = std::clamp(settings.GetFloat(base + "fillRate", f.fillRate), 0.0f, 1.0f);
        f.lengthSeconds = std::max(0.0f, settings.GetFloat(base + "lengthSeconds", f.lengthSeconds));
    }
    return c;
}

SimulatedFormat& SimulatedAdsConfig::of(AdFormat format) {
    return format == AdFormat::Banner ? banner : format == AdFormat::Interstitial ? interstitial : rewardedVideo;
}

const SimulatedFormat& SimulatedAdsConfig::of(AdFormat format) const {
    // The cast lets both overloads share one choice; the non-const one picks a member and writes
    // nothing.
    return const_cast<SimulatedAdsConfig*>(this)->of(format);
}

// ---------------------------------------------------------------- network

namespace {

// Queued events hold a pointer to the reason, not a copy, so these texts must outlive any queue;
// as function statics they last until the program ends.
const std::string& NoUnitId() {
    static const std::string text = "no unit id";
    return text;
}

const std::string& NoFill() {
    static const std::string text = "no fill";
    return text;
}

}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork(std::string name, const SimulatedAdsConfig& config, Listener& listener)
    : name_(std::move(name)), config_(config), listener_(listener) {
    // Room for a frame's events and their unit ids (a show's open, close and
    // reward, the loads that end with it), so the first real show allocates nothing.
    constexpr size_t kEvents = 16, kIdRoom = 96;
    // Both lists get room because they trade places on each delivery round. The entries made here
    // are spare: `count`, not items.size(), says how many are in use.
    for (PostedList* list : {&pending_, &delivering_}) {
        list->items.resize(kEvents);
        for (Posted& p : list->items) p.id.reserve(kIdRoom);
    }
    // Close swaps these two, so each needs its own room.
    showing_.id.reserve(kIdRoom);
    closing_.id.reserve(kIdRoom);
    // The reasons' texts are made now, not at the first refusal mid-play.
    NoUnitId();
    NoFill();
    Runtime::Get().AddSystem(this);
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    // Gives back the focus and the game clock if an advert is still open. No Closed event is sent,
    // as nothing would deliver it any more.
    if (showing_.has) Cover(false);
    if (overlay_) {
        SimulatedAdOverlay* o = overlay_;
        // Cleared before Detach, so an OverlayGone that arrives during the call finds nothing to
        // match.
        overlay_ = nullptr;
        o->Detach();
    }
    Runtime::Get().RemoveSystem(this);
}

SimulatedAdNetwork::Slot* SimulatedAdNetwork::Find(AdFormat format, const std::string& id) {
    // KeyView allows the lookup without copying the id. A null result means the id was not
    // requested in this format, or its banner was dropped.
    auto it = slots_.find(KeyView{Index(format), id});
    return it == slots_.end() ? nullptr : &it->second;
}

const SimulatedAdNetwork::Slot* SimulatedAdNetwork::Find(AdFormat format, const std::string& id) const {
    auto it = slots_.find(KeyView{Index(format), id});
    return it == slots_.end() ? nullptr : &it->second;
}

// Forced outcomes are used up first, one per load. Otherwise the fill rate decides: at 1 or 0 no
// random number is drawn, and at 0.25 a draw of 0.1 fills while 0.7 does not. A stall can come
// only from the forced list.
LoadOutcome SimulatedAdNetwork::DrawOutcome(AdFormat format) {
    auto& forced = forced_[Index(format)];
    if (!forced.empty()) {
        const LoadOutcome o = forced.front();
        forced.pop_front();
        return o;
    }
    const float fill = config_.of(format).fillRate;
    if (fill >= 1.0f) return LoadOutcome::Fill;
    if (fill <= 0.0f) return LoadOutcome::NoFill;
    return OutsideRandom::value(OutsideRandom::Use::Adverts) < fill ? LoadOutcome::Fill : LoadOutcome::NoFill;
}

// Returns true only when a new load starts. The counter rises for refused and repeated requests as
// well. Answers are posted, not called back from here, so the caller's handlers do not run inside
// this call.
bool SimulatedAdNetwork::Request(AdFormat format, const std::string& id) {
    ++requests_[Index(format)];
    if (id.empty()) {
        Post(What::FailedToLoad, format, id, &NoUnitId());
        return false;
    }
    // Found without a copy of the id; a new slot makes its key once.
    auto found = slots_.find(KeyView{Index(format), id});
    if (found == slots_.end()) found = slots_.emplace(Key{Index(format), id}, Slot{}).first;
    Slot& slot = found->second;
    // The load under way will answer for both requests.
    if (slot.state == SlotState::Loading) return false;
    if (slot.state == SlotState::Loaded) {
        // Asked again for what it holds: it says so again, so callers that
        // cleared their ready flag on asking get it back.
        Post(What::Loaded, format, id);
        return false;
    }
    // Drawn now and not when the load ends, so forced outcomes are spent in the order of the
    // requests that start loads.
    const LoadOutcome outcome = DrawOutcome(format);
    slot.state = SlotState::Loading;
    // A request at 10.0 s with a latency of 1.5 s is due at 11.5 s. EndOfFrame does the finishing,
    // so even a latency of 0 waits for its next pass.
    slot.readyAt = Time::unscaledTime() + config_.of(format).loadLatencySeconds;
    slot.fills = outcome == LoadOutcome::Fill;
    slot.stalled = outcome == LoadOutcome::Stall;
    return true;
}

bool SimulatedAdNetwork::IsLoaded(AdFormat format, const std::string& id) const {
    const Slot* s = Find(format, id);
    return s && s->state == SlotState::Loaded;
}

bool SimulatedAdNetwork::IsLoading(AdFormat format, const std::string& id) const {
    const Slot* s = Find(format, id);
    return s && s->state == SlotState::Loading;
}

// Formatted on the stack: a show refused at a level's end takes nothing from the heap.
void SimulatedAdNetwork::NotShown(AdFormat format, const std::string& id, const char* why) const {
    const std::string_view kind = FormatName(format);
    // Text beyond 255 characters is cut off. The format name goes through %.*s with its size
    // because a string_view need not end in a null.
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.*s %s not shown: %s", name_.c_str(), static_cast<int>(kind.size()),
                  kind.data(), id.c_str(), why);
    Log::Info("ADS", line);
}

bool SimulatedAdNetwork::Show(AdFormat format, const std::string& id) {
    // A banner does not cover the game: showing it sets a flag, and the result says whether it is
    // loaded yet.
    if (format == AdFormat::Banner) {
        SetBannerVisible(id, true);
        return IsLoaded(format, id);
    }
    if (showing_.has) {
        NotShown(format, id, "another advert is open");
        return false;
    }
    Slot* slot = Find(format, id);
    if (!slot || slot->state != SlotState::Loaded) {
        NotShown(format, id, "nothing loaded");
        return false;
    }
    // Opening uses up the loaded advert, so a further show of this id needs a new Request.
    slot->state = SlotState::Empty;
    ++shows_[Index(format)];
    showing_.has = true;
    showing_.format = format;
    showing_.id.assign(id);  // into the room an earlier show left
    // Measured in unscaled time, since Cover(true) below stops the game clock.
    showing_.endsAt = Time::unscaledTime() + config_.of(format).lengthSeconds;
    showing_.paid = false;
    Cover(true);
    if (Windowed()) overlay_ = SimulatedAdOverlay::Create(*this, format == AdFormat::RewardedVideo, id);
    // Queued ahead of anything the end of the show posts. Even with a length of 0 the listener
    // hears Opened, then Rewarded for a rewarded video, then Closed.
    Post(What::Opened, format, id);
    return true;
}

void SimulatedAdNetwork::SetBannerVisible(const std::string& id, bool visible) {
    // The flag lives in the slot: it can be set while the banner is still loading, but before the
    // first Request there is nothing to set and the call has no effect.
    if (Slot* s = Find(AdFormat::Banner, id)) s->visible = visible;
}

// Takes the visible flag and any load in progress with it. Events already queued for the id are
// still delivered.
void SimulatedAdNetwork::DropBanner(const std::string& id) { slots_.erase({Index(AdFormat::Banner), id}); }

bool SimulatedAdNetwork::IsBannerVisible(const std::string& id) const {
    const Slot* s = Find(AdFormat::Banner, id);
    return s && s->state == SlotState::Loaded && s->visible;
}

// Outcomes queue behind those already waiting. Only a request that starts a load takes one, so
// asking again for a loaded advert leaves the list alone. A count of 0 or less adds nothing.
void SimulatedAdNetwork::ForceNextLoads(AdFormat format, LoadOutcome outcome, int count) {
    for (int i = 0; i < count; ++i) forced_[Index(format)].push_back(outcome);
}

float SimulatedAdNetwork::showRemaining() const {
    if (!showing_.has) return 0;
    // The clock can pass the end before EndOfFrame closes the advert, hence the floor at 0.
    return static_cast<float>(std::max(0.0, showing_.endsAt - Time::unscaledTime()));
}

bool SimulatedAdNetwork::CloseShowing() {
    if (!showing_.has) return false;
    // Closing early earns nothing: the reward is posted only when EndOfFrame sees the full time
    // run out.
    Close(true);
    return true;
}

bool SimulatedAdNetwork::ClickShowing() {
    if (!showing_.has) return false;
    // A click leaves the advert open.
    Post(What::Clicked, showing_.format, showing_.id);
    return true;
}

bool SimulatedAdNetwork::ClickBanner(const std::string& id) {
    if (!IsBannerVisible(id)) return false;
    Post(What::Clicked, AdFormat::Banner, id);
    return true;
}

void SimulatedAdNetwork::Close(bool byPlayer) {
    // The closing show moves aside with its id; the open one is emptied in
    // place, keeping the room its id had.
    std::swap(closing_, showing_);
    // Refers to closing_, which keeps its contents until the next Close, so the id is still good
    // for the log line and the Closed event below.
    const Showing& s = closing_;
    showing_.has = false;
    showing_.format = AdFormat::Interstitial;
    showing_.id.clear();
    showing_.endsAt = 0;
    showing_.paid = false;
    if (byPlayer && s.format == AdFormat::RewardedVideo && !s.paid)
        Log::Info("ADS", name_ + ": rewarded video " + s.id + " closed before its end; no reward");
    Cover(false);
    if (overlay_) {
        SimulatedAdOverlay* o = overlay_;
        // Forgotten first, as in the destructor, so that Detach cannot lead back to a pointer
        // still in use here.
        overlay_ = nullptr;
        o->Detach();
    }
    Post(What::Closed, s.format, s.id);
}

void SimulatedAdNetwork::Cover(bool covered) {
    // As an advert activity over a phone app: the app loses focus and its game
    // clock stands still until the advert is gone.
    InputEvent focus;
    // Queued as ordinary input: the flag is false when the advert opens and true when it goes.
    focus.kind = InputEvent::Kind::Focus;
    focus.flag = !covered;
    Runtime::Get().QueueInput(focus);
    // The advert's stop composes with the game's own (an open pause menu
    // keeps the clock stopped after the advert has gone).
    if (covered && !covering_) Time::BeginOutsideStop();
    // covering_ pairs each begin with one end. A repeated Cover(true) does not stop the clock
    // twice, and Cover(false) with nothing covered releases nothing.
    if (!covered && covering_) Time::EndOutsideStop();
    covering_ = covered;
}

void SimulatedAdNetwork::Post(What what, AdFormat format, const std::string& id, const std::string* error) {
    std::vector<Posted>& items = pending_.items;
    // The list grows only when every entry is in use, and the added entry stays for later frames.
    if (pending_.count == items.size()) items.emplace_back();
    Posted& p = items[pending_.count++];
    p.what = what;
    p.format = format;
    p.id.assign(id);  // into the room the slot already has
    // Not owned: it must point to text that outlives delivery, such as NoFill(). It is null for
    // events that carry no reason.
    p.error = error;
}

void SimulatedAdNetwork::Deliver(const Posted& p) {
    switch (p.what) {
        case What::Loaded: listener_.OnLoaded(p.format, p.id); break;
        // A failure posted without a reason is passed on as "no fill".
        case What::FailedToLoad: listener_.OnFailedToLoad(p.format, p.id, p.error ? *p.error : NoFill()); break;
        case What::Opened: listener_.OnOpened(p.format, p.id); break;
        case What::Rewarded: listener_.OnRewarded(p.id); break;
        case What::Closed: listener_.OnClosed(p.format, p.id); break;
        case What::Clicked: listener_.OnClicked(p.format, p.id); break;
    }
}

// Runs in a fixed order: finish due loads, end the open advert, then deliver. A request made by a
// handler during delivery therefore cannot finish before the next call.
void SimulatedAdNetwork::EndOfFrame() {
    const double now = Time::unscaledTime();
    for (auto& [key, slot] : slots_) {
        // The 1e-9 allowance absorbs rounding: a clock 1e-10 short of readyAt counts as due. A
        // stalled slot is skipped each time and remains Loading.
        if (slot.state != SlotState::Loading || slot.stalled || now + 1e-9 < slot.readyAt) continue;
        const auto format = static_cast<AdFormat>(key.first);
        if (slot.fills) {
            slot.state = SlotState::Loaded;
            Post(What::Loaded, format, key.second);
        } else {
            slot.state = SlotState::Empty;
            Post(What::FailedToLoad, format, key.second, &NoFill());
        }
    }
    // While showsStall_ is set, the advert stays open past its end and pays nothing.
    if (showing_.has && !showsStall_ && now + 1e-9 >= showing_.endsAt) {
        if (showing_.format == AdFormat::RewardedVideo) {
            showing_.paid = true;
            ++rewardsPaid_;
            // Posted before Close posts Closed, so the listener learns of the reward first.
            Post(What::Rewarded, showing_.format, showing_.id);
        }
        Close(false);
    }
    // Handlers may call back into the network (a new request on close): what
    // they post waits in the other list for the next round.
    while (pending_.count > 0) {
        // After the swap, handlers post into the other list. Otherwise a Post could grow the
        // vector and move the entry that Deliver is still reading.
        std::swap(delivering_, pending_);
        pending_.count = 0;
        // If an OnClosed handler asks for an advert that is already loaded, its Loaded event lands
        // in pending_ and goes out in another round of this same call. The loop ends when a round
        // posts nothing, so a handler must not answer each event with a call that posts at once.
        for (size_t i = 0; i < delivering_.count; ++i) Deliver(delivering_.items[i]);
        delivering_.count = 0;
    }
}

// Returns true to take the event away from the game. With no advert open it takes nothing.
bool SimulatedAdNetwork::HandleInput(const InputEvent& e) {
    if (!showing_.has) return false;
    switch (e.kind) {
        // With an overlay, its backdrop stops the touches and the event must reach it; without
        // one, the event is taken here.
        case InputEvent::Kind::Pointer: return overlay_ == nullptr;
        case InputEvent::Kind::Click:
            // The overlay's own two targets pass through. Without an overlay even these names are
            // blocked.
            if (overlay_ && (e.target == SimulatedAdOverlay::kCloseButton || e.target == SimulatedAdOverlay::kBody))
                return false;
            Log::Info("ADS", name_ + ": \"" + e.target + "\" not pressed: an advert covers the game");
            return true;
        case InputEvent::Kind::Slider: return true;
        case InputEvent::Kind::BackKey:
            // As on a phone, the advert on top owns the back key: the screens
            // underneath must not pause, leave or drop a reward behind it.
            Log::Info("ADS", name_ + ": back key taken by the advert on screen");
            return true;
        // Lets through other kinds, among them the focus events Cover queues.
        default: return false;
    }
}

void SimulatedAdNetwork::OverlayGone(SimulatedAdOverlay* overlay) {
    // Compared first, so a late call from an earlier overlay does not drop the pointer to a newer
    // one.
    if (overlay_ == overlay) overlay_ = nullptr;
}

// ---------------------------------------------------------------- mediation

SimulatedMediationSdk::SimulatedMediationSdk(const SimulatedAdsConfig& config)
    : network_("mediation", config, *this) {}

std::unique_ptr<SimulatedMediationSdk> SimulatedMediationSdk::FromSettings(const Settings& settings) {
    return std::make_unique<SimulatedMediationSdk>(
        SimulatedAdsConfig::FromSettings(settings, "ads.simulation.mediation"));
}

void SimulatedMediationSdk::LoadPlugins(const std::vector<std::string>& bannerIds,
                                        const std::vector<std::string>& interstitialIds,
                                        const std::vector<std::string>& rewardedVideoIds) {
    Note("LoadPlugins", {});
    // Adds to the lists, so ids from earlier calls stay valid. The indices 0 to 2 must match
    // AdFormat's values, which HasPlugin uses to pick a list.
    plugins_[0].insert(plugins_[0].end(), bannerIds.begin(), bannerIds.end());
    plugins_[1].insert(plugins_[1].end(), interstitialIds.begin(), interstitialIds.end());
    plugins_[2].insert(plugins_[2].end(), rewardedVideoIds.begin(), rewardedVideoIds.end());
}

// Keeps entries such as "ShowBanner unit1", or just the operation when the id is empty. Nothing is
// stored while recording is off.
void SimulatedMediationSdk::Note(std::string_view op, std::string_view id) {
    if (!recordCalls_) return;
    std::string call(op);
    if (!id.empty()) call.append(" ").append(id);
    calls_.push_back(std::move(call));
}

bool SimulatedMediationSdk::HasPlugin(AdFormat format, const std::string& id) const {
    const auto& list = plugins_[static_cast<int>(format)];
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Only logs; a caller that owes its user an answer must send it itself, as RequestRewardedVideo
// does.
void SimulatedMediationSdk::Refuse(AdFormat format, const std::string& id, std::string_view what) {
    Log::Warning("ADS", "mediation: " + std::string(what) + " " + std::string(FormatName(format)) + " " + id +
                            ": no plug-in loaded for this unit id");
}

void SimulatedMediationSdk::RequestBanner(const std::string& adUnitId, BannerPosition position, int maxWidth,
                                          int maxHeight) {
    Note("RequestBanner", adUnitId);
    // Position and size are recorded before the plug-in check, so a refused request updates them
    // too.
    lastBannerPosition_ = position;
    lastBannerMaxSize_ = {maxWidth, maxHeight};
    if (!HasPlugin(AdFormat::Banner, adUnitId)) return Refuse(AdFormat::Banner, adUnitId, "cannot request");
    network_.Request(AdFormat::Banner, adUnitId);
}

void SimulatedMediationSdk::ShowBanner(const std::string& adUnitId, bool show) {
    Note(show ? "ShowBanner" : "HideBanner", adUnitId);
    // No plug-in check is needed here: an id that was not requested has no slot, and the network
    // ignores it.
    network_.SetBannerVisible(adUnitId, show);
}

void SimulatedMediationSdk::DestroyBanner(const std::string& adUnitId) {
    Note("DestroyBanner", adUnitId);
    network_.DropBanner(adUnitId);
}

void SimulatedMediationSdk::RequestInterstitial(const std::string& adUnitId, const std::string&,
                                                const std::string&) {
    Note("RequestInterstitial", adUnitId);
    if (!HasPlugin(AdFormat::Interstitial, adUnitId))
        return Refuse(AdFormat::Interstitial, adUnitId, "cannot request");
    network_.Request(AdFormat::Interstitial, adUnitId);
}

void SimulatedMediationSdk::ShowInterstitial(const std::string& adUnitId) {
    Note("ShowInterstitial", adUnitId);
    // The result is dropped: a refused show leaves a log line and raises no event.
    network_.Show(AdFormat::Interstitial, adUnitId);
}

// A refusal is answered directly from here, not through the network's queue, so hooks and handlers
// run before this call returns. Other outcomes arrive at the end of a frame.
void SimulatedMediationSdk::RequestRewardedVideo(const std::string& adUnitId, const RewardedVideoRequest& request) {
    Note("RequestRewardedVideo", adUnitId);
    lastRewardedRequest_ = request;
    if (!HasPlugin(AdFormat::RewardedVideo, adUnitId)) {
        Refuse(AdFormat::RewardedVideo, adUnitId, "cannot request");
        // The SDK answers every request: the caller's loading flag must clear.
        OnFailedToLoad(AdFormat::RewardedVideo, adUnitId, "no plug-in");
        return;
    }
    network_.Request(AdFormat::RewardedVideo, adUnitId);
}

void SimulatedMediationSdk::ShowRewardedVideo(const std::string& adUnitId, const std::string& customData) {
    Note("ShowRewardedVideo", adUnitId);
    // Stored even if the show is then refused.
    lastCustomData_ = customData;
    network_.Show(AdFormat::RewardedVideo, adUnitId);
}

bool SimulatedMediationSdk::IsInterstitialReady(const std::string& adUnitId) const {
    // False again as soon as the advert opens, because Show empties the slot.
    return const_cast<SimulatedAdNetwork&>(network_).IsLoaded(AdFormat::Interstitial, adUnitId);
}

bool SimulatedMediationSdk::IsRewardedVideoReady(const std::string& adUnitId) const {
    return const_cast<SimulatedAdNetwork&>(network_).IsLoaded(AdFormat::RewardedVideo, adUnitId);
}

void SimulatedMediationSdk::OnLoaded(AdFormat format, const std::string& id) {
    switch (format) {
        case AdFormat::Banner: onBannerLoaded.Raise(id); break;
        case AdFormat::Interstitial: onInterstitialLoaded.Raise(id); break;
        case AdFormat::RewardedVideo:
            // The hook hears before the event's subscribers, here and in the other handlers that
            // use hooks_. The hook is optional, so it is tested each time.
            if (hooks_) hooks_->OnRewardedVideoLoaded(id);
            onRewardedVideoLoaded.Raise(id);
            break;
    }
}

void SimulatedMediationSdk::OnFailedToLoad(AdFormat format, const std::string& id, const std::string& error) {
    switch (format) {
        case AdFormat::Banner: onBannerFailed.Raise(id, error); break;
        case AdFormat::Interstitial: onInterstitialFailed.Raise(id, error); break;
        case AdFormat::RewardedVideo:
            if (hooks_) hooks_->OnRewardedVideoFailedToLoad(id, error);
            onRewardedVideoFailed.Raise(id, error);
            break;
    }
}

// The network posts Opened for full-screen adverts alone, so banners have no case here.
void SimulatedMediationSdk::OnOpened(AdFormat format, const std::string& id) {
    if (format == AdFormat::Interstitial) onInterstitialShown.Raise(id);
    if (format == AdFormat::RewardedVideo) onRewardedVideoShown.Raise(id);
}

void SimulatedMediationSdk::OnRewarded(const std::string& id) {
    // The reward is fixed at 1 "bricks", whatever the unit id.
    if (hooks_) hooks_->OnRewardedVideoReceivedReward(id, "bricks", 1.0f);
    onRewardedVideoReceivedReward.Raise(id, "bricks", 1.0f);
}

void SimulatedMediationSdk::OnClosed(AdFormat format, const std::string& id) {
    if (format == AdFormat::Interstitial) onInterstitialDismissed.Raise(id);
    // When a reward was earned, OnRewarded has already run for this show.
    if (format == AdFormat::RewardedVideo) {
        if (hooks_) hooks_->OnRewardedVideoClosed(id);
        onRewardedVideoClosed.Raise(id);
    }
}

void SimulatedMediationSdk::OnClicked(AdFormat format, const std::string& id) {
    switch (format) {
        case AdFormat::Banner:
            if (hooks_) hooks_->OnBannerClicked(id);
            onBannerClicked.Raise(id);
            break;
        case AdFormat::Interstitial:
            if (hooks_) hooks_->OnInterstitialClicked(id);
            onInterstitialClicked.Raise(id);
            break;
        case AdFormat::RewardedVideo:
            if (hooks_) hooks_->OnRewardedVideoClicked(id);
            onRewardedVideoClicked.Raise(id);
            break;
    }
}

// ---------------------------------------------------------------- mobile ads

namespace {

// Declared ahead because Views holds pointers to these classes, while their member functions need
// Views complete.
class SimBannerView;
class SimInterstitial;

}  // namespace

// The lists do not own their objects: callers hold them through the unique_ptr they were given,
// and each object adds and removes itself. The rewarded video object is owned here, through
// rewardedOwner.
struct SimulatedMobileAdsSdk::Views {
    std::vector<SimBannerView*> banners;
    std::vector<SimInterstitial*> interstitials;
    RewardBasedVideoAd* rewarded = nullptr;
    std::unique_ptr<RewardBasedVideoAd> rewardedOwner;
};

namespace {

// A banner handle that forwards to the SDK's network under its unit id. sdk_ becomes null once the
// handle is destroyed or the SDK goes away, and from then on its calls do nothing.
class SimBannerView final : public BannerView {
public:
    SimBannerView(SimulatedMobileAdsSdk& sdk, std::string id) : sdk_(&sdk), id_(std::move(id)) {
        sdk_->views().banners.push_back(this);
    }
    ~SimBannerView() override { Detach(); }
    void LoadAd(const AdRequest& request) override {
        if (!sdk_) return;
        sdk_->NoteRequest(request);
        sdk_->network().Request(AdFormat::Banner, id_);
    }
    void Show() override {
        if (sdk_) sdk_->network().SetBannerVisible(id_, true);
    }
    void Hide() override {
        if (sdk_) sdk_->network().SetBannerVisible(id_, false);
    }
    void Destroy() override {
        // The slot is dropped before Detach, which clears the sdk_ pointer needed to reach it.
        if (sdk_) sdk_->network().DropBanner(id_);
        Detach();
    }
    // May be called repeatedly: Destroy, the destructor and the SDK's destructor can each get
    // here, and the null test makes later calls do nothing.
    void Detach() {
        if (!sdk_) return;
        std::erase(sdk_->views().banners, this);
        sdk_ = nullptr;
    }
    const std::string& id() const { return id_; }

private:
    SimulatedMobileAdsSdk* sdk_;
    std::string id_;
};

// Works as SimBannerView does, except that Destroy leaves the network's slot in place: an advert
// already loaded can still be shown by another object with the same id.
class SimInterstitial final : public InterstitialAd {
public:
    SimInterstitial(SimulatedMobileAdsSdk& sdk, std::string id) : sdk_(&sdk), id_(std::move(id)) {
        sdk_->views().interstitials.push_back(this);
    }
    ~SimInterstitial() override { Detach(); }
    void LoadAd(const AdRequest& request) override {
        if (!sdk_) return;
        sdk_->NoteRequest(request);
        sdk_->network().Request(AdFormat::Interstitial, id_);
    }
    // Reads as not loaded once detached.
    bool IsLoaded() const override { return sdk_ && sdk_->network().IsLoaded(AdFormat::Interstitial, id_); }
    void Show() override {
        if (sdk_) sdk_->network().Show(AdFormat::Interstitial, id_);
    }
    void Destroy() override { Detach(); }
    void Detach() {
        if (!sdk_) return;
        std::erase(sdk_->views().interstitials, this);
        sdk_ = nullptr;
    }
    const std::string& id() const { return id_; }

private:
    SimulatedMobileAdsSdk* sdk_;
    std::string id_;
};

// Holds a plain reference to the SDK because the SDK owns it through Views. Unlike the other two
// it serves many unit ids, one at a time.
class SimRewardBasedVideo final : public RewardBasedVideoAd {
public:
    explicit SimRewardBasedVideo(SimulatedMobileAdsSdk& sdk) : sdk_(sdk) {}
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
        sdk_.NoteRequest(request);
        // IsLoaded and Show ask about this id, so a load for another unit id turns both to the
        // newer one.
        id = adUnitId;
        sdk_.network().Request(AdFormat::RewardedVideo, id);
    }
    bool IsLoaded() const override { return sdk_.network().IsLoaded(AdFormat::RewardedVideo, id); }
    void Show() override { sdk_.network().Show(AdFormat::RewardedVideo, id); }
    std::string id;

private:
    SimulatedMobileAdsSdk& sdk_;
};

}  // namespace

SimulatedMobileAdsSdk::SimulatedMobileAdsSdk(const SimulatedAdsConfig& config)
    : network_("mobile ads", config, *this), views_(std::make_unique<Views>()) {}

// The loops walk copies because Detach erases the object from the list being walked.
SimulatedMobileAdsSdk::~SimulatedMobileAdsSdk() {
    // Ad objects the game still holds stop talking to a gone SDK.
    for (SimBannerView* b : std::vector<SimBannerView*>(views_->banners)) b->Detach();
    for (SimInterstitial* i : std::vector<SimInterstitial*>(views_->interstitials)) i->Detach();
}

std::unique_ptr<SimulatedMobileAdsSdk> SimulatedMobileAdsSdk::FromSettings(const Settings& settings) {
    return std::make_unique<SimulatedMobileAdsSdk>(SimulatedAdsConfig::FromSettings(settings, "ads.simulation.direct"));
}

std::unique_ptr<BannerView> SimulatedMobileAdsSdk::CreateBannerView(const std::string& adUnitId, AdSize,
                                                                    BannerPosition) {
    // The size and position are not used. The view enters the SDK's list in its constructor, and
    // nothing loads until LoadAd.
    return std::make_unique<SimBannerView>(*this, adUnitId);
}

std::unique_ptr<InterstitialAd> SimulatedMobileAdsSdk::CreateInterstitial(const std::string& adUnitId) {
    return std::make_unique<SimInterstitial>(*this, adUnitId);
}

// Made on first use, either by the game or by an event handler below, and then reused. The
// reference is good for as long as the SDK lives.
RewardBasedVideoAd& SimulatedMobileAdsSdk::RewardBasedVideo() {
    if (!views_->rewarded) {
        views_->rewardedOwner = std::make_unique<SimRewardBasedVideo>(*this);
        views_->rewarded = views_->rewardedOwner.get();
    }
    return *views_->rewarded;
}

void SimulatedMobileAdsSdk::OnLoaded(AdFormat format, const std::string& id) {
    if (format == AdFormat::Banner) {
        // Each view with this id hears the event. A copy is walked because a handler may create a
        // view, whose constructor adds to the list and could move its storage.
        for (SimBannerView* b : std::vector<SimBannerView*>(views_->banners))
            if (b->id() == id) b->OnAdLoaded.Raise();
    } else if (format == AdFormat::Interstitial) {
        for (SimInterstitial* i : std::vector<SimInterstitial*>(views_->interstitials))
            if (i->id() == id) i->OnAdLoaded.Raise();
    } else {
        RewardBasedVideo().OnAdLoaded.Raise();
    }
}

void SimulatedMobileAdsSdk::OnFailedToLoad(AdFormat format, const std::string& id, const std::string& error) {
    if (format == AdFormat::Banner) {
        for (SimBannerView* b : std::vector<SimBannerView*>(views_->banners))
            if (b->id() == id) b->OnAdFailedToLoad.Raise(error);
    } else if (format == AdFormat::Interstitial) {
        for (SimInterstitial* i : std::vector<SimInterstitial*>(views_->interstitials))
            if (i->id() == id) i->OnAdFailedToLoad.Raise(error);
    } else {
        // The rewarded object has no id check: there is one object, and it gets the events of
        // every rewarded unit id.
        RewardBasedVideo().OnAdFailedToLoad.Raise(error);
    }
}

void SimulatedMobileAdsSdk::OnOpened(AdFormat format, const std::string& id) {
    if (format == AdFormat::Interstitial) {
        for (SimInterstitial* i : std::vector<SimInterstitial*>(views_->interstitials))
            if (i->id() == id) i->OnAdOpening.Raise();
    } else if (format == AdFormat::RewardedVideo) {
        RewardBasedVideo().OnAdOpening.Raise();
        // There is no separate start in the simulation, so it follows the opening at once.
        RewardBasedVideo().OnAdStarted.Raise();
    }
}

void SimulatedMobileAdsSdk::OnRewarded(const std::string&) { RewardBasedVideo().OnAdRewarded.Raise("bricks", 1.0f); }

void SimulatedMobileAdsSdk::OnClosed(AdFormat format, const std::string& id) {
    // As with opening, banners raise nothing here.
    if (format == AdFormat::Interstitial) {
        for (SimInterstitial* i : std::vector<SimInterstitial*>(views_->interstitials))
            if (i->id() == id) i->OnAdClosed.Raise();
    } else if (format == AdFormat::RewardedVideo) {
        RewardBasedVideo().OnAdClosed.Raise();
    }
}

// A click on a banner is told as OnAdOpening and one on a rewarded video as
// OnAdLeavingApplication; a click on an interstitial raises nothing.
void SimulatedMobileAdsSdk::OnClicked(AdFormat format, const std::string& id) {
    if (format == AdFormat::Banner) {
        for (SimBannerView* b : std::vector<SimBannerView*>(views_->banners))
            if (b->id() == id) b->OnAdOpening.Raise();
    } else if (format == AdFormat::RewardedVideo) {
        RewardBasedVideo().OnAdLeavingApplication.Raise();
    }
}

}  // namespace bv::ads
