#pragma once
// The game's web requests: a shared object "HttpCtrl" that fetches an address
// in the background of the game loop and hands the answer text to a callback.
// It is created on first use and survives scene changes; several requests may
// be in flight, and answers arrive in completion order (in a headless run, at
// a fixed number of frames after the request: see platform/net/WebClient.h).
//
// Handlers run on the main thread during a frame, never inside Request().
// Requests still open when the object goes (end of the run) are dropped
// without a call.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/net/WebClient.h"

namespace bv {

using HttpRequestEventHandle = std::function<void(const std::string&)>;

class HttpUtil : public Behaviour {
public:
    static constexpr std::string_view kObjectName = "HttpCtrl";

    // The shared object, made on first use.
    static HttpUtil* Instance();

    // GET `url`; on success `handler` gets the body. On failure only the error
    // line is logged ("<====== http request error! =======> info: url=>...").
    void Request(std::string_view url, HttpRequestEventHandle handler);
    // GET `url`; `onComplete` gets the body, or on failure `onError` gets what
    // the server sent (empty when nothing arrived).
    void Request(std::string_view url, HttpRequestEventHandle onComplete, HttpRequestEventHandle onError);
    // A POST of a URL-encoded form, answered like the two-callback Request.
    void Post(std::string_view url, const FormFields& fields, HttpRequestEventHandle onComplete,
              HttpRequestEventHandle onError);

    // A GET whose body may be up to `maxBytes` (pictures): `onComplete` gets the
    // bytes, or `onError` gets the error text.
    void Download(std::string_view url, std::size_t maxBytes, HttpRequestEventHandle onComplete,
                  HttpRequestEventHandle onError);

    static void onHttpRequestCompleted(const std::string& text, const HttpRequestEventHandle& handler);
    static void onHttpRequestFailed(const std::string& text, const HttpRequestEventHandle& handler);

    // The line logged for a failed one-callback request.
    static std::string ErrorLine(std::string_view url, const WebResponse& response);
    // Requests started and not yet answered.
    std::size_t inFlight() const { return open_.size(); }

    std::string_view TypeName() const override { return "HttpUtil"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Send(bool post, std::string_view url, const FormFields& fields, WebClient::Callback done,
              const WebRequestOptions* options = nullptr);
    static inline HttpUtil* instance_ = nullptr;
    std::vector<WebClient::RequestId> open_;
};

}  // namespace bv
