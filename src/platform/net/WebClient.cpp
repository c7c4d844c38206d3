#include "platform/net/WebClient.h"

// The desktop transport: libcurl's multi interface. (WebClientFetch.cpp is the page's.)
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_set>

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

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

WebError ErrorOf(CURLcode code, bool tooLarge) {
    // The flag is looked at first: a short return from OnBody reaches us as a write error, which
    // the switch would call Network.
    if (tooLarge) return WebError::TooLarge;
    switch (code) {
    case CURLE_OK: return WebError::None;
    case CURLE_FILESIZE_EXCEEDED: return WebError::TooLarge;
    case CURLE_OPERATION_TIMEDOUT: return WebError::Timeout;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return WebError::InvalidUrl;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return WebError::Tls;
    default: return WebError::Network;
    }
}

}  // namespace

struct WebClient::Impl {
    struct Transfer {
        RequestId id = 0;
        CURL* easy = nullptr;
        std::string method;
        std::string url;
        std::string postBody;  // curl reads it in place; lives as long as the transfer
        std::string contentType;  // empty: form-encoded
        curl_slist* headers = nullptr;
        std::string body;
        std::size_t cap = 0;
        bool tooLarge = false;
        long long due = 0;  // poll at which the answer is handed over (fixed delivery)
        // Fixed delivery: past this moment an answer still on the way at its poll is a time-out.
        std::chrono::steady_clock::time_point waitUntil{};
        Callback done;
        char errorText[CURL_ERROR_SIZE] = {};
    };
    using Delivery = WebDelivery;

    // Polls the client at the end of every frame while it has requests open.
    struct FrameHook : RuntimeSystem {
        WebClient* client = nullptr;
        void EndOfFrame() override { client->Poll(); }
    };

    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;  // open requests (main thread)
    std::vector<std::unique_ptr<Transfer>> dropped;    // cancelled, until the network thread lets go

    // The network thread drives every transfer (connecting, TLS set-up and
    // handshakes, reading), so none of that costs the game a frame. Handles
    // cross between the threads only through these lists, under `lock`.
    std::mutex lock;
    std::condition_variable finishedSignal;
    // Requests started this frame go out at its end (the first poll), as they
    // always have: callers may still write down what they sent in the same frame.
    std::vector<CURL*> starting;
    std::vector<CURL*> toAdd;                            // main -> network: start these
    std::vector<CURL*> toDrop;                           // main -> network: stop these
    std::vector<std::pair<CURL*, CURLcode>> finished;    // network -> main: done, out of the multi
    std::vector<CURL*> letGo;                            // network -> main: dropped, out of the multi
    bool stopping = false;
    std::thread network;

    WebDeliveries deliveries;
    RequestId lastId = 0;
    bool polling = false;
    int deliveryFrames = 0;
    std::chrono::milliseconds deliveryWait = kDefaultDeliveryWait;
    long long polls = 0;
    FrameHook hook;

    // Called by curl while it performs, possibly several times for one body. With a cap of 10 and
    // 8 bytes stored, 2 more are kept but 3 more end the transfer. The test comes before the
    // append, so `body` never outgrows the cap.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (t->body.size() + n > t->cap) {
            // Returning short makes curl stop the transfer with a write error.
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, n);
        return n;
    }

    // Frees a transfer's handle and header list (main thread; the handle is out of the multi).
    static void Cleanup(Transfer& t) {
        if (t.easy) curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }

    // Main thread: hands an open transfer to the network thread to stop; the
    // transfer (whose buffers curl may still be writing) is freed once it has let go.
    void Drop(std::unique_ptr<Transfer> t) {
        t->done = nullptr;  // captures are released here, on the main thread
        if (auto it = std::find(starting.begin(), starting.end(), t->easy); it != starting.end()) {
            starting.erase(it);  // never handed over: nothing to wait for
            Cleanup(*t);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            toDrop.push_back(t->easy);
        }
        dropped.push_back(std::move(t));
        curl_multi_wakeup(multi);
    }

    void StartNetworkThread() {
        if (network.joinable() || !multi) return;
        network = std::thread([this] { NetworkLoop(); });
    }

    void NetworkLoop() {
        std::unordered_set<CURL*> active;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stopping) break;
                for (CURL* easy : toAdd) {
                    if (curl_multi_add_handle(multi, easy) == CURLM_OK)
                        active.insert(easy);
                    else
                        finished.emplace_back(easy, CURLE_FAILED_INIT);
                }
                toAdd.clear();
                for (CURL* easy : toDrop) {
                    if (active.erase(easy)) curl_multi_remove_handle(multi, easy);
                    letGo.push_back(easy);
                }
                toDrop.clear();
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            bool any = false;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, easy);
                active.erase(easy);
                std::lock_guard<std::mutex> hold(lock);
                finished.emplace_back(easy, code);
                any = true;
            }
            if (any) finishedSignal.notify_all();
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (CURL* easy : active) curl_multi_remove_handle(multi, easy);
    }

    WebResponse Finish(Transfer& t, CURLcode code) {
        WebResponse r;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int>(status);
        r.error = ErrorOf(code, t.tooLarge);
        curl_header* retry = nullptr;
        if (curl_easy_header(t.easy, "Retry-After", 0, CURLH_HEADER, -1, &retry) == CURLHE_OK && retry && retry->value) {
            // Delay seconds only; a date form is taken as "soon" (the caller's own back-off decides).
            char* end = nullptr;
            const long seconds = std::strtol(retry->value, &end, 10);
            if (end != retry->value && seconds > 0) r.retryAfterSeconds = static_cast<int>(std::min(seconds, 86400L));
        }
        if (r.error == WebError::None && r.status >= 400) r.error = WebError::HttpStatus;
        if (r.error == WebError::TooLarge) {
            r.message = t.method + " " + t.url + ": body larger than " + std::to_string(t.cap) + " bytes; refused";
        } else if (r.error == WebError::HttpStatus) {
            r.message = t.method + " " + t.url + ": HTTP " + std::to_string(r.status);
            r.body = std::move(t.body);
        } else if (r.error != WebError::None) {
            const char* detail = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
            r.message = t.method + " " + t.url + ": " + std::string(ToString(r.error)) + " (" + detail + ")";
        } else {
            r.body = std::move(t.body);
        }
        return r;
    }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {
    // The runtime must outlive us: we unregister from it when we go.
    Runtime::Get();
    InitCurlOnce();
    impl_->multi = curl_multi_init();
    impl_->hook.client = this;
    if (!impl_->multi) Log::Error(kTag, "curl_multi_init failed; every request will fail");
}

WebClient::~WebClient() {
    Runtime::Get().RemoveSystem(&impl_->hook);
    if (impl_->network.joinable()) {
        {
            std::lock_guard<std::mutex> hold(impl_->lock);
            impl_->stopping = true;
        }
        curl_multi_wakeup(impl_->multi);
        impl_->network.join();  // it took every handle out of the multi
    }
    for (auto* list : {&impl_->transfers, &impl_->dropped})
        for (auto& t : *list) Impl::Cleanup(*t);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

WebClient::RequestId WebClient::Start(std::string_view method, std::string_view url, std::string postBody,
                                      const WebRequestOptions& options, Callback done, std::string contentType) {
    const RequestId id = ++impl_->lastId;
    // Re-registered on every request: a runtime reset drops its systems.
    Runtime::Get().AddSystem(&impl_->hook);

    auto refuse = [&](WebError error, std::string message) {
        Log::Debug(kTag, message);
        Impl::Delivery d;
        d.id = id;
        d.address = std::string(url.substr(0, url.find('?')));
        d.response.error = error;
        d.response.message = std::move(message);
        d.done = std::move(done);
        impl_->deliveries.refused.push_back(std::move(d));
        return id;
    };

    if (const AddressVerdict verdict = CheckAddress(url, kWebSchemes); !verdict.ok())
        return refuse(WebError::InvalidUrl,
                      std::string(method) + " refused: " + verdict.reason + ": '" + ShownAddress(url) + "'");
    CURL* easy = impl_->multi ? curl_easy_init() : nullptr;
    if (!easy) return refuse(WebError::Network, std::string(method) + " " + std::string(url) + ": curl unavailable");

    auto t = std::make_unique<Impl::Transfer>();
    t->id = id;
    t->easy = easy;
    t->method = method;
    t->url = url;
    t->postBody = std::move(postBody);
    t->cap = std::max<std::size_t>(options.maxBodyBytes, 1);
    t->due = impl_->polls + impl_->deliveryFrames;
    t->waitUntil = std::chrono::steady_clock::now() + impl_->deliveryWait;
    t->done = std::move(done);
    const float seconds = std::clamp(options.timeoutSeconds, 0.001f, WebRequestOptions::kMaxTimeoutSeconds);
    const long timeoutMs = std::max(1L, std::lround(seconds * 1000.0f));

    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may not change the scheme: an https answer sent on over plain http is refused.
    const bool secure = t->url.size() >= 6 && (t->url[4] == 's' || t->url[4] == 'S');
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // One extra authority besides the system's directory of them (kept by CAPATH).
    if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Refuses an announced oversize body before any of it arrives; OnBody catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "BrickVolley/" BV_VERSION_TEXT);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    if (t->method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->postBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
        if (!contentType.empty()) {
            t->headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
        }
    }
    impl_->StartNetworkThread();
    impl_->starting.push_back(easy);
    impl_->transfers.push_back(std::move(t));
    return id;
}

void WebClient::Cancel(RequestId id) {
    auto& transfers = impl_->transfers;
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
        if ((*it)->id != id) continue;
        std::unique_ptr<Impl::Transfer> t = std::move(*it);
        transfers.erase(it);
        impl_->Drop(std::move(t));
        return;
    }
    impl_->deliveries.Forget(id);
}

void WebClient::CancelAll() {
    std::vector<std::unique_ptr<Impl::Transfer>> open = std::move(impl_->transfers);
    impl_->transfers.clear();
    for (auto& t : open) impl_->Drop(std::move(t));
    impl_->deliveries.ForgetAll();
}

void WebClient::Poll() {
    // A callback that polls again would deliver out of order; the outer poll finishes the batch.
    if (impl_->polling) return;
    impl_->polling = true;
    ++impl_->polls;

    if (!impl_->starting.empty()) {
        {
            std::lock_guard<std::mutex> hold(impl_->lock);
            impl_->toAdd.insert(impl_->toAdd.end(), impl_->starting.begin(), impl_->starting.end());
        }
        impl_->starting.clear();
        curl_multi_wakeup(impl_->multi);
    }
    std::vector<Impl::Delivery> batch = std::move(impl_->deliveries.refused);
    impl_->deliveries.refused.clear();
    const bool fixed = impl_->deliveryFrames > 0;
    // Takes what the network thread finished, or let go of, since the last look.
    auto collect = [&] {
        std::vector<std::pair<CURL*, CURLcode>> done;
        std::vector<CURL*> letGo;
        {
            std::lock_guard<std::mutex> hold(impl_->lock);
            done.swap(impl_->finished);
            letGo.swap(impl_->letGo);
        }
        for (CURL* easy : letGo) {
            auto& dropped = impl_->dropped;
            auto it = std::find_if(dropped.begin(), dropped.end(), [easy](const auto& t) { return t->easy == easy; });
            if (it == dropped.end()) continue;
            Impl::Cleanup(**it);
            dropped.erase(it);
        }
        for (const auto& [easy, code] : done) {
            auto& transfers = impl_->transfers;
            auto it = std::find_if(transfers.begin(), transfers.end(),
                                   [easy = easy](const auto& t) { return t->easy == easy; });
            if (it == transfers.end()) continue;  // dropped meanwhile: its let-go frees it
            Impl::Transfer& t = **it;
            Impl::Delivery d;
            d.id = t.id;
            d.due = t.due;
            d.address = t.url.substr(0, t.url.find('?'));
            d.response = impl_->Finish(t, code);
            d.done = std::move(t.done);
            if (!d.response.ok()) Log::Debug(kTag, d.response.message);
            Impl::Cleanup(t);
            transfers.erase(it);
            (fixed ? impl_->deliveries.held : batch).push_back(std::move(d));
        }
    };
    if (impl_->multi && (!impl_->transfers.empty() || !impl_->dropped.empty())) {
        collect();
        if (fixed) {
            // Answers due now that are still on the way are waited for, but a
            // stalled or dripping server holds the frame no longer than the
            // delivery wait: past it the answer is a time-out, as it would be
            // live, and a fast server's answers still replay the same.
            auto overdue = [&] {
                return std::any_of(impl_->transfers.begin(), impl_->transfers.end(),
                                   [&](const auto& t) { return t->due <= impl_->polls; });
            };
            while (overdue()) {
                auto soonest = std::chrono::steady_clock::time_point::max();
                for (const auto& t : impl_->transfers)
                    if (t->due <= impl_->polls) soonest = std::min(soonest, t->waitUntil);
                if (std::chrono::steady_clock::now() >= soonest) break;
                {
                    std::unique_lock<std::mutex> hold(impl_->lock);
                    impl_->finishedSignal.wait_until(hold, soonest, [&] { return !impl_->finished.empty(); });
                }
                collect();
            }
            auto& transfers = impl_->transfers;
            for (auto it = transfers.begin(); it != transfers.end();) {
                Impl::Transfer& t = **it;
                if (t.due > impl_->polls || std::chrono::steady_clock::now() < t.waitUntil) {
                    ++it;
                    continue;
                }
                Impl::Delivery d;
                d.id = t.id;
                d.due = t.due;
                d.address = t.url.substr(0, t.url.find('?'));
                d.response.error = WebError::Timeout;
                d.response.message = t.method + " " + t.url + ": " + std::string(ToString(WebError::Timeout)) +
                                     " (no answer by its frame, " + std::to_string(impl_->deliveryWait.count()) +
                                     " ms after the request)";
                d.done = std::move(t.done);
                Log::Debug(kTag, d.response.message);
                std::unique_ptr<Impl::Transfer> gone = std::move(*it);
                it = transfers.erase(it);
                impl_->Drop(std::move(gone));
                impl_->deliveries.held.push_back(std::move(d));
            }
        }
    }
    impl_->deliveries.Deliver(std::move(batch), fixed, impl_->polls);
    impl_->polling = false;
}

const std::vector<WebClient::DeliveryRecord>& WebClient::recentDeliveries() const { return impl_->deliveries.log(); }

void WebClient::SetDeliveryFrames(int frames, std::chrono::milliseconds maxWait) {
    impl_->deliveryFrames = std::max(0, frames);
    impl_->deliveryWait = std::max(maxWait, std::chrono::milliseconds{1});
}
int WebClient::deliveryFrames() const { return impl_->deliveryFrames; }

std::size_t WebClient::pending() const {
    return impl_->transfers.size() + impl_->deliveries.waiting();
}

}  // namespace bv

#endif  // !__EMSCRIPTEN__
