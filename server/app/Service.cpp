#include "app/Service.h"

#include <charconv>
#include <chrono>

#include "app/Certificates.h"
#include "http/HttpServer.h"
#include "routes/PromoPictures.h"
#include "app/ServiceLog.h"
#include "routes/ServiceRoutes.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "SERVICE";

bool ParseAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string portText = text.substr(colon + 1);
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    return ec == std::errc() && end == portText.data() + portText.size() && port >= 0 && port <= 65535 &&
           !host.empty();
}

std::string Base(const char* scheme, const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(scheme) + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions& o, std::string& error) {
    bool haveData = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--listen") {
            if (!value(v)) return false;
            if (!ParseAddress(v, o.host, o.port)) return error = "--listen wants HOST:PORT, got '" + v + "'", false;
        } else if (a == "--tls-listen") {
            if (!value(v)) return false;
            if (!ParseAddress(v, o.tlsHost, o.tlsPort))
                return error = "--tls-listen wants HOST:PORT, got '" + v + "'", false;
        } else if (a == "--no-tls") {
            o.tls = false;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
            haveData = !v.empty();
        } else if (a == "--postgres") {
            if (!value(o.postgres)) return false;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (!haveData) return error = "--data-dir DIR is required", false;
    if (o.tlsHost.empty()) o.tlsHost = o.host;
    return true;
}

struct Service::Impl {
    ServiceOptions options;
    std::unique_ptr<Storage> storage;
    ServiceContext context;
    TlsFiles tls;
    Router router;
    std::unique_ptr<HttpServer> server;
};

Service::Service() : impl_(std::make_unique<Impl>()) {}
Service::~Service() { Stop(); }

bool Service::Start(const ServiceOptions& options) {
    Stop();
    Impl& s = *impl_;
    s.options = options;
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (!std::filesystem::is_directory(options.dataDir, ec)) {
        LogError(kTag, "cannot use the data folder '" + options.dataDir.string() + "'");
        return false;
    }
    s.storage = options.postgres.empty() ? OpenSqliteStorage(options.dataDir / "service.sqlite")
                                         : OpenPostgresStorage(options.postgres);
    if (!s.storage) return false;
    s.context = ServiceContext();
    s.context.config = ServiceConfig::LoadOrCreate(options.dataDir);
    s.context.storage = s.storage.get();
    s.context.pictures = DrawPromoPictures();

    s.router = Router();
    s.server = std::make_unique<HttpServer>(s.router, HttpLimits{});
    std::string error;
    if (!s.server->Listen(options.host, s.options.port, nullptr, error)) {
        LogError(kTag, "cannot listen on " + Base("http", options.host, options.port) + ": " + error);
        s.server.reset();
        s.storage.reset();
        return false;
    }
    if (options.tls) {
        if (!EnsureCertificates(options.dataDir, s.tls)) {
            s.server.reset();
            s.storage.reset();
            return false;
        }
        const HttpTlsFiles files{s.tls.serverCert.string(), s.tls.serverKey.string()};
        if (!s.server->Listen(options.tlsHost, s.options.tlsPort, &files, error)) {
            LogError(kTag, "cannot listen on " + Base("https", options.tlsHost, options.tlsPort) + ": " + error);
            s.server.reset();
            s.storage.reset();
            return false;
        }
    }
    s.context.httpBase = HttpBase();
    s.context.httpsBase = HttpsBase();
    RegisterRoutes(s.router, s.context);
    s.server->Start();
    LogInfo(kTag, "storage: " + std::string(s.storage->Kind()));
    return true;
}

void Service::Stop() {
    Impl& s = *impl_;
    if (s.server) s.server->Stop();
    s.server.reset();
    s.storage.reset();
}

std::string Service::HttpBase() const { return Base("http", impl_->options.host, impl_->options.port); }

std::string Service::HttpsBase() const {
    if (!impl_->options.tls) return "";
    return Base("https", impl_->options.tlsHost, impl_->options.tlsPort);
}

std::string Service::ReadyLine() const {
    std::string line = "brickvolley-service ready " + HttpBase();
    if (impl_->options.tls) line += " " + HttpsBase();
    line += " storage=" + std::string(impl_->storage ? impl_->storage->Kind() : "none");
    if (impl_->options.tls) line += " ca=" + impl_->tls.caCert.string();
    return line;
}

}  // namespace bv::service
