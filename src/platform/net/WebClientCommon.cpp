/*
 * Holds the transport-independent half of the web client: request limits, form encoding, the
 * public request forms and the hand-over of answers. The request forms all funnel into Start(),
 * which the transport supplies. The transport's Poll() collects finished answers and passes them
 * to WebDeliveries::Deliver(), which orders them, records them and runs the callbacks. Cancelling
 * goes through Forget() or ForgetAll(), which must also work while Deliver() is in the middle of a
 * batch.
 */
#include "platform/net/WebClient.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/net/AddressCheck.h"
#include "platform/net/WebDeliveries.h"
#include "platform/services/Settings.h"

// The parts of the web client that do not depend on how requests travel
// (libcurl on a desktop, the browser's fetch in a page).
namespace bv {
namespace {

constexpr std::string_view kTag = "HTTP";
constexpr std::string_view kWebSchemes[] = {"http://", "https://"};

}  // namespace

std::string_view ToString(WebError error) {
    switch (error) {
    case WebError::None: return "none";
    case WebError::InvalidUrl: return "invalid address";
    case WebError::Network: return "network error";
    case WebError::Tls: return "TLS error";
    case WebError::Timeout: return "timed out";
    case WebError::TooLarge: return "body too large";
    case WebError::HttpStatus: return "HTTP error status";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

// Starts from the defaults and overwrites a limit only when its setting passes, so a rejected
// value leaves a usable one in place.
WebRequestOptions WebRequestOptions::FromSettings(const Settings& settings) {
    WebRequestOptions options;
    constexpr std::string_view kTimeoutKey = "webService.timeoutSeconds";
    constexpr std::string_view kBodyKey = "webService.maxBodyBytes";
    if (settings.Has(kTimeoutKey)) {
        const float t = settings.GetFloat(kTimeoutKey, kDefaultTimeoutSeconds);
        // The range excludes 0 and includes 300; NaN and infinity also take the warning branch.
        if (std::isfinite(t) && t > 0.0f && t <= kMaxTimeoutSeconds)
            options.timeoutSeconds = t;
        else
            Log::Warning(kTag, "setting " + std::string(kTimeoutKey) + " must be in (0, 300] seconds; using " +
                                   std::to_string(static_cast<int>(kDefaultTimeoutSeconds)));
    }
    if (settings.Has(kBodyKey)) {
        const std::int32_t cap = settings.GetInt(kBodyKey, static_cast<std::int32_t>(kDefaultMaxBodyBytes));
        if (cap > 0)
            options.maxBodyBytes = static_cast<std::size_t>(cap);
        else
            Log::Warning(kTag, "setting " + std::string(kBodyKey) + " must be a positive byte count; using " +
                                   std::to_string(kDefaultMaxBodyBytes));
    }
    if (std::string ca = settings.GetString("webService.caFile"); !ca.empty()) {
        std::filesystem::path file(ca);
        // With no data folder configured the path stays relative, and so resolves against the
        // process's working directory.
        if (file.is_relative() && !Runtime::Get().config().dataDir.empty())
            file = Runtime::Get().config().dataDir / file;
        // With the error code passed in, a failed look-up counts as "not a regular file" instead
        // of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            options.caFile = file.string();
        } else {
            // Requests made without options come through here every time, so the last reported
            // path is remembered and one bad setting is not logged per request. A different bad
            // path is logged again.
            static std::string reported;
            if (reported != file.string())
                Log::Warning(kTag, "setting webService.caFile names '" + file.string() +
                                       "', which is not a readable file; only the system's authorities are trusted");
            reported = file.string();
        }
    }
    return options;
}

bool WebClient::IsAllowedUrl(std::string_view url) { return CheckAddress(url, kWebSchemes).ok(); }

std::string WebClient::EncodeForm(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto encode = [&out](std::string_view text) {
        // Bytes are taken as unsigned because they index kHex below: 0xE9 gives 14 and 9, hence
        // "%E9", where a negative char would index outside the table.
        for (unsigned char c : text) {
            const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            }
        }
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        // Names are encoded as well as values, so a bare '&' or '=' in the result is always a
        // separator.
        encode(fields[i].first);
        out += '=';
        encode(fields[i].second);
    }
    return out;
}

// The request forms, the same however requests travel: each comes down to Start().
WebClient& WebClient::Instance() {
    static WebClient instance;
    return instance;
}

WebClient::RequestId WebClient::Get(std::string_view url, Callback done) {
    // The settings are read afresh for each request, so a changed limit applies from the next one.
    return Get(url, WebRequestOptions::FromSettings(Settings::Instance()), std::move(done));
}

WebClient::RequestId WebClient::Get(std::string_view url, const WebRequestOptions& options, Callback done) {
    return Start("GET", url, {}, options, std::move(done));
}

WebClient::RequestId WebClient::Post(std::string_view url, const FormFields& fields, Callback done) {
    return Post(url, fields, WebRequestOptions::FromSettings(Settings::Instance()), std::move(done));
}

WebClient::RequestId WebClient::Post(std::string_view url, const FormFields& fields, const WebRequestOptions& options,
                                     Callback done) {
    return Start("POST", url, EncodeForm(fields), options, std::move(done));
}

WebClient::RequestId WebClient::PostBody(std::string_view url, std::string body, std::string contentType,
                                         const WebRequestOptions& options, Callback done) {
    return Start("POST", url, std::move(body), options, std::move(done), std::move(contentType));
}

void WebDeliveries::Forget(WebClient::RequestId id) {
    std::erase_if(refused, [id](const WebDelivery& d) { return d.id == id; });
    std::erase_if(held, [id](const WebDelivery& d) { return d.id == id; });
    // Deliver() may be walking this batch by index, so entries are emptied rather than erased; it
    // skips those without a callback.
    for (auto& d : delivering_)
        if (d.id == id) d.done = nullptr;
}

void WebDeliveries::ForgetAll() {
    refused.clear();
    held.clear();
    for (auto& d : delivering_) d.done = nullptr;
}

void WebDeliveries::Deliver(std::vector<WebDelivery> batch, bool fixed, long long polls) {
    // In live mode held answers can only be left over from fixed delivery; they are flushed here,
    // whatever poll they were due at.
    if (fixed || !held.empty()) {
        // Sorting by due poll puts everything ready at the front; ids count up, so ties fall in
        // request order. At poll 7, entries due at 5, 7 and 9 split after the second, and the last
        // stays held.
        std::stable_sort(held.begin(), held.end(), [](const WebDelivery& a, const WebDelivery& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        auto firstLater =
            std::find_if(held.begin(), held.end(), [&](const WebDelivery& d) { return fixed && d.due > polls; });
        for (auto it = held.begin(); it != firstLater; ++it) batch.push_back(std::move(*it));
        held.erase(held.begin(), firstLater);
    }

    // Kept in a member rather than a local so that a callback cancelling a later answer of the
    // same batch can reach it.
    delivering_ = std::move(batch);
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
        // Moved out first: the callback may cancel (clearing entries) or start requests.
        WebClient::Callback done = std::move(delivering_[i].done);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly.
        delivering_[i].done = nullptr;
        if (!done) continue;
        // The oldest record makes room first, so the log never grows past kDeliveryLog. Cancelled
        // entries were skipped above and leave no record.
        if (log_.size() == WebClient::kDeliveryLog) log_.erase(log_.begin());
        log_.push_back({delivering_[i].address, Time::frameCount(), delivering_[i].response.ok(), ++delivered_});
        done(delivering_[i].response);
    }
    delivering_.clear();
}

}  // namespace bv
