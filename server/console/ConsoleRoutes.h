#pragma once
// The maker's console, under /console on the HTTPS listener:
//
//   GET  /console/sign-in, POST /console/sign-in, POST /console/sign-out
//   GET  /console                                  overview: what the game gets now
//   GET|POST /console/settings/remote|update|promotion   edit pages (each save a new version)
//   GET  /console/history?a=N&b=M, POST /console/rollback
//   GET|POST /console/rollout                      a version to a share of installs
//   GET  /console/analytics?view=funnel|players|ads|ratings&from&to&rid, /console/analytics.csv
//   GET  /console/feedback?q&kind&page, /console/feedback.csv
//
// Every page wants a signed-in operator (a session cookie of 256 random bits,
// HttpOnly, Secure, SameSite=Strict, ended by sign-out or idle time); every
// form that changes anything carries the session's CSRF token; requests that
// did not arrive over TLS are redirected (GET) or refused. Failed sign-ins are
// slowed and, past a limit, refused per operator name and per peer.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "console/LiveSettings.h"
#include "http/HttpTypes.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::service {

struct ConsoleOptions {
    std::int64_t idleSeconds = 30 * 60;
    std::int64_t maxSessionSeconds = 12 * 60 * 60;
    int failuresPerOperator = 5;   // within the window, then refused until it passes
    int failuresPerPeer = 20;
    std::int64_t failureWindowSeconds = 15 * 60;
    std::string httpsBase;         // where plain-HTTP visitors are sent ("https://host:port"); empty: refused
};

// Failed sign-ins by operator name and by peer, in memory (per process).
class SignInGuard {
public:
    // Seconds until `name` / `peer` may try again; 0 when allowed now.
    std::int64_t RetryAfter(const std::string& name, const std::string& peer, std::int64_t now, const ConsoleOptions& o);
    // Records a failure; returns how many the name has in the window (for the slow-down).
    int Fail(const std::string& name, const std::string& peer, std::int64_t now, const ConsoleOptions& o);
    void Succeeded(const std::string& name);

private:
    void Prune(std::deque<std::int64_t>& q, std::int64_t now, const ConsoleOptions& o);
    std::mutex mutex_;
    std::map<std::string, std::deque<std::int64_t>> byName_, byPeer_;
};

struct ConsoleContext {
    ConsoleStore* store = nullptr;
    Storage* storage = nullptr;
    LiveSettings* live = nullptr;
    const std::map<std::string, std::string>* drawnPictures = nullptr;  // name -> PNG, served at /pictures/
    ConsoleOptions options;
    // The clock and the slow-down of failed sign-ins, replaceable in tests.
    std::function<std::int64_t()> now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    std::function<void(std::chrono::milliseconds)> pause;  // empty: sleeps
    SignInGuard guard;
};

void RegisterConsoleRoutes(Router& router, ConsoleContext& context);

// The session cookie's name: __Host- makes browsers insist on Secure, Path=/ and no Domain.
inline constexpr const char* kSessionCookie = "__Host-bv_console";

}  // namespace bv::service
