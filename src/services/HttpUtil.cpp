/*
 * Runs the game's web requests and returns the answers through callbacks. The request calls all
 * end in Send, which starts the request on the shared WebClient and keeps its id in open_ until
 * the answer comes. What differs is the size limit and what a failure yields: a log line, the
 * server's body or an error text. OnDestroy cancels whatever is left in open_.
 */
#include "services/HttpUtil.h"

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SingleInstance.h"
#include "platform/services/Settings.h"

namespace bv {

HttpUtil* HttpUtil::Instance() {
    // The new component registers itself in Awake, so the return below relies on AddComponent
    // having run Awake by then.
    if (!instance_) GameObject::Create(kObjectName)->AddComponent<HttpUtil>();
    return instance_;
}

void HttpUtil::Awake() { KeepFirstInstance(instance_, this); }

void HttpUtil::OnDestroy() {
    // The callbacks hold this object: none may run after it.
    for (WebClient::RequestId id : open_) WebClient::Instance().Cancel(id);
    open_.clear();
    ReleaseInstance(instance_, this);
}

std::string HttpUtil::ErrorLine(std::string_view url, const WebResponse& response) {
    std::string error(ToString(response.error));
    // Only an HTTP status error carries a number worth adding, for example 404; other errors are
    // named by their kind alone.
    if (response.error == WebError::HttpStatus) error += " " + std::to_string(response.status);
    return "<====== http request error! =======> info: url=>" + std::string(url) + " request error: " + error;
}

void HttpUtil::Send(bool post, std::string_view url, const FormFields& fields, WebClient::Callback done,
                    const WebRequestOptions* options) {
    // The id is known only once the client returns it; the callback never runs before that.
    auto id = std::make_shared<WebClient::RequestId>(0);
    auto finished = [this, id, done = std::move(done)](const WebResponse& r) {
        // Taken out before the handler runs, so inside it inFlight() no longer counts this
        // request, and the handler may start another one.
        std::erase(open_, *id);
        done(r);
    };
    WebClient& client = WebClient::Instance();
    // Only Download passes its own options; the other calls use the limits from the settings.
    const WebRequestOptions limits = options ? *options : WebRequestOptions::FromSettings(Settings::Instance());
    *id = post ? client.Post(url, fields, limits, std::move(finished)) : client.Get(url, limits, std::move(finished));
    open_.push_back(*id);
}

void HttpUtil::Request(std::string_view url, HttpRequestEventHandle handler) {
    // The address is copied into the callback because the caller's view may be gone when the
    // answer arrives.
    Send(false, url, {}, [address = std::string(url), handler = std::move(handler)](const WebResponse& r) {
        if (r.ok())
            onHttpRequestCompleted(r.body, handler);
        else
            bv::Log::Warning("HTTP", ErrorLine(address, r));
    });
}

void HttpUtil::Request(std::string_view url, HttpRequestEventHandle onComplete, HttpRequestEventHandle onError) {
    Send(false, url, {}, [onComplete = std::move(onComplete), onError = std::move(onError)](const WebResponse& r) {
        if (r.ok())
            onHttpRequestCompleted(r.body, onComplete);
        else
            onHttpRequestFailed(r.body, onError);
    });
}

void HttpUtil::Post(std::string_view url, const FormFields& fields, HttpRequestEventHandle onComplete,
                    HttpRequestEventHandle onError) {
    Send(true, url, fields, [onComplete = std::move(onComplete), onError = std::move(onError)](const WebResponse& r) {
        if (r.ok())
            onHttpRequestCompleted(r.body, onComplete);
        else
            onHttpRequestFailed(r.body, onError);
    });
}

void HttpUtil::Download(std::string_view url, std::size_t maxBytes, HttpRequestEventHandle onComplete,
                        HttpRequestEventHandle onError) {
    // Starts from the settings so that only the body size differs. Send copies this local before
    // it returns.
    WebRequestOptions options = WebRequestOptions::FromSettings(Settings::Instance());
    options.maxBodyBytes = maxBytes;
    Send(false, url, {},
         [onComplete = std::move(onComplete), onError = std::move(onError)](const WebResponse& r) {
             // A failure passes on the error message, or the name of the error when there is no
             // message, never the body.
             if (r.ok())
                 onHttpRequestCompleted(r.body, onComplete);
             else
                 onHttpRequestFailed(r.message.empty() ? std::string(ToString(r.error)) : r.message, onError);
         },
         &options);
}

void HttpUtil::onHttpRequestCompleted(const std::string& text, const HttpRequestEventHandle& handler) {
    // Calling an empty std::function throws, so this test is what lets callers leave a handler
    // out.
    if (handler) handler(text);
}

void HttpUtil::onHttpRequestFailed(const std::string& text, const HttpRequestEventHandle& handler) {
    if (handler) handler(text);
}

}  // namespace bv
