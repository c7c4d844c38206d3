#pragma once
// The service's answers, one handler per address (docs/service.md is the
// contract the game codes against):
//
//   GET  /index.php/info?id=PKG&dev=D&ver=V          update-check JSON
//   GET  /index.php/fb?id=PKG&dev=D&ver=V&star=S     feedback form (the visit is stored)
//   POST /index.php/fb                               stores a feedback message
//   POST /product/index.php/Global_advertise/get_android_ad   (form: appId) cross-promotion JSON
//   GET  /pictures/<name>.png                        the promotion pictures
//   GET  /remote-settings                            remote-settings JSON
//   POST /analytics/batch                            (JSON or form: stream, package, secret, events) analytics
//   GET  /admin, /admin/analytics.jsonl              loopback peers only
//
// Handlers run on the listener's worker threads; everything they share is
// read-only except the storage, which is thread-safe.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/ServiceConfig.h"
#include "http/HttpTypes.h"
#include "routes/RateLimit.h"
#include "storage/Storage.h"

namespace bv::service {

struct ServiceContext {
    ServiceConfig config;
    Storage* storage = nullptr;
    std::map<std::string, std::string> pictures;  // name -> PNG bytes
    // Where the listeners answer ("http://127.0.0.1:8080"): picture addresses
    // point at the one a request came to unless the configuration names another base.
    std::string httpBase;
    std::string httpsBase;
    // Per-peer limits on the writes a stranger could repeat (null: none).
    std::shared_ptr<RateLimiter> analyticsLimit;
    std::shared_ptr<RateLimiter> feedbackLimit;
};

// Loopback peers as the server reports them: 127.0.0.0/8, ::1, ::ffff:127.x.y.z.
bool IsLoopbackPeer(std::string_view address);

// Every address above, on one router that serves both listeners.
void RegisterRoutes(Router& router, const ServiceContext& context);

// The admin pages, reachable for tests that stand in for a far peer.
void HandleAdminPage(const ServiceContext& context, const HttpRequest& req, HttpResponse& res);
void HandleAdminAnalytics(const ServiceContext& context, const HttpRequest& req, HttpResponse& res);

}  // namespace bv::service
