#pragma once
// A small HTTP(S) client over libcurl's multi interface. A network thread of
// the client's own drives every transfer (name look-up, connecting, the TLS
// set-up and handshake, reading), so none of that costs the game a frame;
// Poll(), on the main thread, hands requests started since the last poll to
// that thread (so nothing goes out before the frame that asked ends) and
// hands over what has finished, without blocking. While requests are open the client is a runtime system, so every
// frame's end polls it; code outside the frame loop (a tool) calls Poll() itself.
//
//     WebClient::Instance().Get(url, [](const WebResponse& r) {
//         if (r.ok()) Use(r.body); else Log::Warning("X", r.message);
//     });
//
// Every request ends in exactly one callback (unless cancelled), always from
// Poll() on the main thread, never from inside Get()/Post() — a refused address
// is reported at the next poll too.
//
// Delivery timing. Live (the default, and windowed play): an answer is handed
// over at the first poll after it has fully arrived, so a slow server never
// holds a frame. Fixed (SetDeliveryFrames(n), headless runs): every answer is
// handed over at exactly the n-th poll after its request, waiting for it then
// if it is not complete, so a seeded headless run replays the same whatever the
// wall clock does. That wait is bounded: an answer not in by the delivery wait
// (wall time from its request, 2 s unless set) is handed over at its poll as a
// time-out, so a stalled server holds one frame at most that long. Answers due at the same poll
// come in request order. Failures are values, never exceptions.
// Only http:// and https:// addresses are used, and a redirect keeps the
// scheme (https never continues over http, nor the other way); TLS
// peers and host names are verified. Failures are logged at debug level only:
// the caller knows what a failure means and logs that.
//
// Its interface is for the main thread only. Callbacks are owned by the client until they have run or
// the request is cancelled; a callback that captures an object must be
// cancelled before that object goes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv {

class Settings;

enum class WebError {
    None,
    InvalidUrl,  // not an http(s) address, or not well formed
    Network,     // could not connect, resolve, or the transfer broke off
    Tls,         // the peer's certificate or host name did not check out
    Timeout,     // the whole request took longer than its time-out
    TooLarge,    // the body passed the size cap; what arrived is dropped
    HttpStatus,  // the server answered with a status of 400 or more
};

std::string_view ToString(WebError error);

struct WebResponse {
    WebError error = WebError::None;
    int status = 0;       // HTTP status; 0 when no answer came
    std::string body;     // the body (bytes, not decoded); for HttpStatus, what the server sent
    std::string message;  // one line for the log when something failed
    int retryAfterSeconds = 0;  // the server's Retry-After (in seconds) when it sent one, else 0

    bool ok() const { return error == WebError::None; }
};

// Limits of one request. Built from the settings "webService.timeoutSeconds"
// and "webService.maxBodyBytes"; values that are missing, not positive or
// absurd fall back to the built-in defaults (logged when present but bad).
// "webService.caFile" names one extra certificate authority (PEM) to trust
// besides the system's; a relative path is taken from the data folder. It never
// turns verification off: a file that is missing is logged and the system's
// authorities alone decide.
struct WebRequestOptions {
    static constexpr float kDefaultTimeoutSeconds = 10.0f;
    static constexpr float kMaxTimeoutSeconds = 300.0f;
    static constexpr std::size_t kDefaultMaxBodyBytes = 1 << 20;

    float timeoutSeconds = kDefaultTimeoutSeconds;  // whole request, wall time
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    std::string caFile;  // empty: the system's authorities only

    static WebRequestOptions FromSettings(const Settings& settings);
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class WebClient {
public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(const WebResponse&)>;
    static constexpr std::size_t kMaxUrlLength = 4096;

    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The shared client the game's services use.
    static WebClient& Instance();

    // A GET of `url`. Without options the limits come from Settings::Instance().
    // Returns an id for Cancel (never 0).
    RequestId Get(std::string_view url, Callback done);
    RequestId Get(std::string_view url, const WebRequestOptions& options, Callback done);
    // A POST of `fields` as application/x-www-form-urlencoded.
    RequestId Post(std::string_view url, const FormFields& fields, Callback done);
    RequestId Post(std::string_view url, const FormFields& fields, const WebRequestOptions& options, Callback done);
    // A POST of `body` as it stands, e.g. JSON with "application/json".
    RequestId PostBody(std::string_view url, std::string body, std::string contentType, const WebRequestOptions& options,
                       Callback done);

    // Drops a request without calling its callback. Unknown or finished ids are ignored.
    void Cancel(RequestId id);
    void CancelAll();

    // Moves transfers along and runs the callbacks of the finished ones. Never
    // blocks. Callbacks may start or cancel requests.
    void Poll();
    // Requests not yet delivered.
    std::size_t pending() const;

    struct DeliveryRecord {
        std::string address;  // without its query (it may carry the device id)
        long long frame = 0;  // Time::frameCount() when it was handed over
        bool ok = false;
        std::uint64_t seq = 0;  // 1 for the first answer this client handed over, then counting up
    };
    static constexpr std::size_t kDeliveryLog = 64;
    // The last kDeliveryLog answers handed over, oldest first.
    const std::vector<DeliveryRecord>& recentDeliveries() const;

    // 0: live delivery; n > 0: fixed delivery at the n-th poll after the request,
    // a time-out when not in `maxWait` after it (see the top of this file).
    // Applies to requests started afterwards.
    static constexpr std::chrono::milliseconds kDefaultDeliveryWait{2000};
    void SetDeliveryFrames(int frames, std::chrono::milliseconds maxWait = kDefaultDeliveryWait);
    int deliveryFrames() const;

    // An http:// or https:// address that passes CheckAddress (AddressCheck.h),
    // the same check the device applies before opening an address.
    static bool IsAllowedUrl(std::string_view url);
    // "a=1&b=x+y%26z": RFC 3986 unreserved characters kept, space as '+', the rest %XX.
    static std::string EncodeForm(const FormFields& fields);

private:
    struct Impl;
    RequestId Start(std::string_view method, std::string_view url, std::string postBody,
                    const WebRequestOptions& options, Callback done, std::string contentType = {});
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
