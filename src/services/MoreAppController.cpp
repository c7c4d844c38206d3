/*
 * Fetches the promotion record and its pictures in stages spread over many frames. Start calls
 * Load, which posts the form; OnAnswer stores the parsed record and schedules LoadSprite; LoadOne
 * starts each download and passes the bytes to a worker for decoding; Update collects the finished
 * sprites into the record. The callbacks hold a weak reference to alive_ and check it before they
 * touch this object. Showing the panel depends on isLoaded, not on the pictures.
 */
#include "services/MoreAppController.h"

#include <chrono>

#include "platform/render/Display.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SingleInstance.h"
#include "platform/services/Analytics.h"
#include "platform/services/Settings.h"
#include "screens/BackDeviceGame.h"
#include "services/HttpUtil.h"

namespace bv {
namespace {
constexpr std::string_view kTag = "MOREAPP";
}

std::string MoreAppController::EndpointAddress() {
    return "https://" + Settings::Instance().GetString("moreApps.host") + std::string(kPath);
}

void MoreAppController::Awake() {
    if (!KeepFirstInstance(instance, this)) return;
    isShowing = false;
    // The hook calls a static method and captures nothing, so it holds no pointer to this
    // controller.
    BackDeviceGame::hideSmartMoreApp = [] { HideSmartMoreApp(); };
}

void MoreAppController::OnDestroy() {
    *alive_ = false;
    // The alive flag is already down here for whichever copy goes; only the live instance may
    // clear the shared hook and showing state.
    if (instance != this) return;
    ReleaseInstance(instance, this);
    BackDeviceGame::hideSmartMoreApp = nullptr;
    isShowing = false;
}

void MoreAppController::Start() {
    if (instance == this) Load();
}

void MoreAppController::Load() {
    if (Settings::Instance().GetString("moreApps.host").empty()) {
        Log::Info(kTag, "no cross-promotion host set (moreApps.host); nothing to promote");
        isLoaded = false;
        return;
    }
    // The handlers keep a weak reference so they do not prolong the flag's life. A failed lock
    // means the object is gone; a false value means OnDestroy has run but the memory may still be
    // there.
    std::weak_ptr<bool> alive = alive_;
    HttpUtil::Instance()->Post(
        EndpointAddress(), {{"appId", AppID}},
        [this, alive](const std::string& body) {
            if (auto a = alive.lock(); a && *a) OnAnswer(body);
        },
        [this, alive](const std::string&) {
            // Logged before the alive check, as it touches no member.
            Log::Warning(kTag, "Load moreapp failed");
            if (auto a = alive.lock(); a && *a) isLoaded = false;
        });
}

void MoreAppController::OnAnswer(const std::string& body) {
    std::string why;
    auto parsed = ParseMoreApp(body, &why);
    if (!parsed) {
        // Counts as no answer: whatever was read before stays.
        Log::Warning(kTag, "Load moreapp failed: the answer is refused (" + why + ")");
        return;
    }
    adsinfo = std::move(*parsed);
    // LoadSprite takes pointers into adsinfo, so it must run after the record has been moved into
    // place.
    Invoke([this] { LoadSprite(); }, kPictureDelay);
    isLoaded = true;
}

void MoreAppController::ShowSmartMoreApp() {
    MoreAppController* c = instance;
    // Before an answer has been read, nothing happens: no panel, no showing state and no event.
    if (!c || !c->isLoaded) return;
    if (c->SmartMoreApp) c->SmartMoreApp->SetActive(true);
    isShowing = true;
    Analytics::Instance().LogEvent("show_more_app");
}

void MoreAppController::HideSmartMoreApp() {
    isShowing = false;
    if (instance && instance->SmartMoreApp) instance->SmartMoreApp->SetActive(false);
    Analytics::Instance().LogEvent("close_more_app");
}

void MoreAppController::LoadSprite() {
    auto& smart = adsinfo.smart_more_app;
    if (smart.big_ad) LoadOne(*smart.big_ad, "moreapp/big_ad");
    for (std::size_t i = 0; i < smart.small_ad.size(); ++i)
        LoadOne(smart.small_ad[i], "moreapp/small_ad/" + std::to_string(i));
    if (adsinfo.more_app) LoadOne(*adsinfo.more_app, "moreapp/more_app");
}

void MoreAppController::LoadOne(MoreApp::AdsItemType1& item, std::string name) {
    if (item.imageUrl.empty()) return;
    // The item lives in adsinfo, which this object owns and no later answer
    // replaces once pictures are loading (one load per run).
    MoreApp::AdsItemType1* target = &item;
    // A copy, because the callbacks run after this call has returned.
    const std::string url = item.imageUrl;
    HttpUtil::Instance()->Download(
        url, pictureLimits.maxBytes,
        [this, alive = std::weak_ptr<bool>(alive_), target, url, name = std::move(name)](const std::string& bytes) {
            if (auto a = alive.lock(); !a || !*a) return;
            Decoding d;
            d.target = target;
            d.url = url;
            d.why = std::make_shared<std::string>();
            // The worker gets its own copies of the bytes, name and limits and shares only the
            // reason text, so it never reaches into this controller.
            d.sprite = OnWorkerThread<std::shared_ptr<const Sprite>>([bytes, name, limits = pictureLimits, why = d.why] {
                return DecodePicture(bytes, name, limits, why.get());
            });
            decoding_.push_back(std::move(d));
        },
        [url](const std::string& error) { Log::Warning(kTag, "picture " + url + ": " + error); });
}

void MoreAppController::Update() {
    // Headless runs take each picture at the first frame after its download,
    // whatever the worker's speed, so a seeded run replays the same.
    const bool wait = Display::headless();
    for (auto it = decoding_.begin(); it != decoding_.end();) {
        // A zero wait only polls, so an unfinished picture is left for a later frame. In a
        // headless run the poll is skipped and get() below blocks until the worker is done.
        if (!wait && it->sprite.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // get() may be called once per future, so the entry is erased in this same pass. It also
        // makes the worker's reason text safe to read afterwards.
        std::shared_ptr<const Sprite> sprite = it->sprite.get();
        if (sprite)
            it->target->sprite = std::move(sprite);
        else
            Log::Warning(kTag, "picture " + it->url + " refused: " + *it->why);
        // erase returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = decoding_.erase(it);
    }
}

}  // namespace bv
