#include "platform/net/WebClient.h"

// The page's transport: the browser's own fetch (XMLHttpRequest under
// emscripten_fetch), so the browser does TLS, redirects and its same-origin
// rules. (WebClient.cpp is the desktop's, on libcurl.)
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/net/AddressCheck.h"
#include "platform/net/WebDeliveries.h"
#include "platform/services/Settings.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "HTTP";
constexpr std::string_view kWebSchemes[] = {"http://", "https://"};

// The page's own scheme and host ("http:", "192.168.1.5:8080"); empty under node.
EM_JS(char*, bv_page_origin, (), {
    if (typeof location === "undefined" || !location.host) return 0;
    return stringToNewUTF8(location.protocol + "//" + location.host);
});

std::string PageOrigin() {
    static const std::string origin = [] {
        char* raw = bv_page_origin();
        std::string text = raw ? raw : "";
        std::free(raw);
        return text;
    }();
    return origin;
}

// The service that served the page is asked on the page's own origin, whatever
// scheme the game's settings name for it (its update check is always https://
// on a desktop): the browser then needs no cross-origin rules, and a page
// served over plain http on a home network does not trip on the service's
// self-made certificate authority, which the phone does not trust.
std::string SameOrigin(std::string url) {
    const std::string origin = PageOrigin();
    const std::size_t hostAt = origin.find("//");
    const std::size_t urlHostAt = url.find("//");
    if (hostAt == std::string::npos || urlHostAt == std::string::npos) return url;
    const std::string host = origin.substr(hostAt + 2);
    std::size_t urlHostEnd = url.find_first_of("/?#", urlHostAt + 2);
    if (urlHostEnd == std::string::npos) urlHostEnd = url.size();
    if (url.compare(urlHostAt + 2, urlHostEnd - urlHostAt - 2, host) != 0) return url;
    return origin + url.substr(urlHostEnd);
}

}  // namespace

struct WebClient::Impl {
    struct Transfer {
        RequestId id = 0;
        emscripten_fetch_t* fetch = nullptr;
        std::string method;
        std::string url;
        std::string postBody;  // the browser copies it when the request starts
        std::string contentType;  // empty: form-encoded
        const char* headers[3] = {"Content-Type", nullptr, nullptr};
        std::size_t cap = 0;
        double startedMs = 0;
        double timeoutMs = 0;
        long long due = 0;
        bool finished = false;
        bool tooLarge = false;
        WebResponse response;
        Callback done;
    };
    using Delivery = WebDelivery;
    struct FrameHook : RuntimeSystem {
        WebClient* client = nullptr;
        void EndOfFrame() override { client->Poll(); }
    };

    std::vector<std::unique_ptr<Transfer>> transfers;
    WebDeliveries deliveries;
    RequestId lastId = 0;
    bool polling = false;
    int deliveryFrames = 0;
    double deliveryWaitMs = 2000;
    long long polls = 0;
    FrameHook hook;

    // The browser calls these between frames, never inside Poll(): they only
    // record the answer; Poll() hands it over.
    static void OnSuccess(emscripten_fetch_t* fetch) { Finish(fetch, true); }
    static void OnError(emscripten_fetch_t* fetch) { Finish(fetch, false); }
    static void OnProgress(emscripten_fetch_t* fetch) {
        // An announced oversize body is marked at once; what arrives is dropped at the end.
        if (auto* t = static_cast<Transfer*>(fetch->userData); t && fetch->totalBytes > t->cap) t->tooLarge = true;
    }

    static void Finish(emscripten_fetch_t* fetch, bool loaded) {
        auto* t = static_cast<Transfer*>(fetch->userData);
        if (!t || t->finished) return;  // cancelled (closing a fetch in flight reports it as an error)
        t->finished = true;
        WebResponse& r = t->response;
        r.status = fetch->status < 600 ? fetch->status : 0;
        r.retryAfterSeconds = RetryAfter(fetch);
        const std::size_t size = static_cast<std::size_t>(fetch->numBytes);
        if (r.status > 0 && (t->tooLarge || size > t->cap)) {
            r.error = WebError::TooLarge;
            r.message = t->method + " " + t->url + ": body larger than " + std::to_string(t->cap) + " bytes; refused";
        } else if (r.status >= 400) {
            r.error = WebError::HttpStatus;
            r.message = t->method + " " + t->url + ": HTTP " + std::to_string(r.status);
            r.body.assign(fetch->data ? fetch->data : "", fetch->data ? size : 0);
        } else if (!loaded || r.status == 0) {
            r.status = 0;
            const bool late = emscripten_get_now() - t->startedMs >= t->timeoutMs;
            r.error = late ? WebError::Timeout : WebError::Network;
            // The browser says no more than that (CORS, refused, a certificate it does not trust).
            r.message = t->method + " " + t->url + ": " + std::string(ToString(r.error)) + " (" +
                        (fetch->statusText[0] ? fetch->statusText : "the browser gave no reason") + ")";
        } else {
            r.error = WebError::None;
            r.body.assign(fetch->data ? fetch->data : "", fetch->data ? size : 0);
        }
        fetch->userData = nullptr;
        t->fetch = nullptr;
        emscripten_fetch_close(fetch);
    }

    // Delay seconds only; a date form is taken as "soon" (the caller's own back-off decides).
    static int RetryAfter(emscripten_fetch_t* fetch) {
        const std::size_t size = emscripten_fetch_get_response_headers_length(fetch);
        if (size == 0) return 0;
        std::string text(size + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = text.find("retry-after:");
        if (at == std::string::npos) return 0;
        char* end = nullptr;
        const char* value = text.c_str() + at + 12;
        const long seconds = std::strtol(value, &end, 10);
        return end != value && seconds > 0 ? static_cast<int>(std::min(seconds, 86400L)) : 0;
    }

    static void Release(Transfer& t) {
        if (!t.fetch) return;
        emscripten_fetch_t* fetch = t.fetch;
        fetch->userData = nullptr;
        t.fetch = nullptr;
        emscripten_fetch_close(fetch);
    }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {
    Runtime::Get();
    impl_->hook.client = this;
}

WebClient::~WebClient() {
    Runtime::Get().RemoveSystem(&impl_->hook);
    for (auto& t : impl_->transfers) Impl::Release(*t);
}

WebClient::RequestId WebClient::Start(std::string_view method, std::string_view url, std::string postBody,
                                      const WebRequestOptions& options, Callback done, std::string contentType) {
    const RequestId id = ++impl_->lastId;
    Runtime::Get().AddSystem(&impl_->hook);

    if (const AddressVerdict verdict = CheckAddress(url, kWebSchemes); !verdict.ok()) {
        Impl::Delivery d;
        d.id = id;
        d.address = std::string(url.substr(0, url.find('?')));
        d.response.error = WebError::InvalidUrl;
        d.response.message = std::string(method) + " refused: " + verdict.reason + ": '" + ShownAddress(url) + "'";
        Log::Debug(kTag, d.response.message);
        d.done = std::move(done);
        impl_->deliveries.refused.push_back(std::move(d));
        return id;
    }

    auto t = std::make_unique<Impl::Transfer>();
    t->id = id;
    t->method = method;
    t->url = SameOrigin(std::string(url));
    t->postBody = std::move(postBody);
    t->cap = std::max<std::size_t>(options.maxBodyBytes, 1);
    t->due = impl_->polls + impl_->deliveryFrames;
    t->done = std::move(done);
    const float seconds = std::clamp(options.timeoutSeconds, 0.001f, WebRequestOptions::kMaxTimeoutSeconds);
    t->timeoutMs = seconds * 1000.0;
    t->startedMs = emscripten_get_now();

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, t->method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(t->timeoutMs);
    attr.onsuccess = &Impl::OnSuccess;
    attr.onerror = &Impl::OnError;
    attr.onprogress = &Impl::OnProgress;
    attr.userData = t.get();
    t->contentType = contentType.empty() ? "application/x-www-form-urlencoded" : std::move(contentType);
    t->headers[1] = t->contentType.c_str();
    if (t->method == "POST") {
        attr.requestHeaders = t->headers;
        attr.requestData = t->postBody.data();
        attr.requestDataSize = t->postBody.size();
    }
    t->fetch = emscripten_fetch(&attr, t->url.c_str());
    impl_->transfers.push_back(std::move(t));
    return id;
}

void WebClient::Cancel(RequestId id) {
    auto& transfers = impl_->transfers;
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
        if ((*it)->id != id) continue;
        Impl::Release(**it);
        transfers.erase(it);
        return;
    }
    impl_->deliveries.Forget(id);
}

void WebClient::CancelAll() {
    for (auto& t : impl_->transfers) Impl::Release(*t);
    impl_->transfers.clear();
    impl_->deliveries.ForgetAll();
}

void WebClient::Poll() {
    if (impl_->polling) return;
    impl_->polling = true;
    ++impl_->polls;

    std::vector<Impl::Delivery> batch = std::move(impl_->deliveries.refused);
    impl_->deliveries.refused.clear();
    const bool fixed = impl_->deliveryFrames > 0;
    // Fixed delivery cannot wait for a late answer here (a page must not
    // block): an answer due but still on the way is handed over at the first
    // poll after it arrives, or as a time-out once the delivery wait is over.
    auto& transfers = impl_->transfers;
    for (auto it = transfers.begin(); it != transfers.end();) {
        Impl::Transfer& t = **it;
        // Due, not in, and past the delivery wait: handed over as a time-out, as on the desktop.
        if (!t.finished && fixed && t.due <= impl_->polls &&
            emscripten_get_now() - t.startedMs >= impl_->deliveryWaitMs) {
            Impl::Release(t);
            t.finished = true;
            t.response.error = WebError::Timeout;
            t.response.message = t.method + " " + t.url + ": timed out (not in by its delivery frame)";
        }
        if (!t.finished) {
            ++it;
            continue;
        }
        Impl::Delivery d;
        d.id = t.id;
        d.due = t.due;
        d.address = t.url.substr(0, t.url.find('?'));
        d.response = std::move(t.response);
        d.done = std::move(t.done);
        if (!d.response.ok()) Log::Debug(kTag, d.response.message);
        (fixed ? impl_->deliveries.held : batch).push_back(std::move(d));
        it = transfers.erase(it);
    }
    impl_->deliveries.Deliver(std::move(batch), fixed, impl_->polls);
    impl_->polling = false;
}

const std::vector<WebClient::DeliveryRecord>& WebClient::recentDeliveries() const { return impl_->deliveries.log(); }

void WebClient::SetDeliveryFrames(int frames, std::chrono::milliseconds maxWait) {
    impl_->deliveryFrames = std::max(0, frames);
    impl_->deliveryWaitMs = static_cast<double>(std::max<long long>(1, maxWait.count()));
}
int WebClient::deliveryFrames() const { return impl_->deliveryFrames; }

std::size_t WebClient::pending() const {
    return impl_->transfers.size() + impl_->deliveries.waiting();
}

}  // namespace bv

#endif  // __EMSCRIPTEN__
