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
//   POST /analytics/batch                            (form: stream, package, events) analytics
//   GET  /admin, /admin/analytics.jsonl              loopback peers only
//
// Handlers run on the server's worker threads; everything they share is
// read-only except the storage, which is thread-safe.
#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ServiceConfig.h"
#include "storage/Storage.h"

namespace bv::service {

struct ServiceContext {
    ServiceConfig config;
    Storage* storage = nullptr;
    std::map<std::string, std::string> pictures;  // name -> PNG bytes
    // The console's live version for an install (empty id: every install's);
    // unset: `config` as service.json has it.
    std::function<std::shared_ptr<const ServiceConfig>(std::string_view installId)> live;
    // Pictures uploaded through the console: (type, bytes) by name.
    std::function<std::optional<std::pair<std::string, std::string>>(const std::string& name)> uploadedPicture;

    std::shared_ptr<const ServiceConfig> Current(std::string_view installId = {}) const {
        if (live) return live(installId);
        return std::shared_ptr<const ServiceConfig>(std::shared_ptr<const ServiceConfig>(), &config);
    }
};

// Loopback peers as the server reports them: 127.0.0.0/8, ::1, ::ffff:127.x.y.z.
bool IsLoopbackPeer(std::string_view address);

// `ownBase` ("http://127.0.0.1:8080") is where this listener answers; picture
// addresses point there unless the configuration names another base.
void RegisterRoutes(httplib::Server& server, const ServiceContext& context, const std::string& ownBase);

// The admin pages, reachable for tests that stand in for a far peer.
void HandleAdminPage(const ServiceContext& context, const httplib::Request& req, httplib::Response& res);
void HandleAdminAnalytics(const ServiceContext& context, const httplib::Request& req, httplib::Response& res);

}  // namespace bv::service
