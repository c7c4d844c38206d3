#include "app/Service.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "app/Certificates.h"
#include "console/ConsoleRoutes.h"
#include "console/HttplibBridge.h"
#include "console/LiveSettings.h"
#include "storage/ConsoleStore.h"
#include "routes/PromoPictures.h"
#include "app/ServiceLog.h"
#include "routes/ServiceRoutes.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "SERVICE";
constexpr std::size_t kMaxPayloadBytes = 2 << 20;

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

// SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would let a
// second service bind the same port and silently take half the requests.
void SocketOptions(int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void Configure(httplib::Server& server) {
    server.set_socket_options(SocketOptions);
    server.set_payload_max_length(kMaxPayloadBytes);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(2);
    // One line per request: where it went and how it ended; queries stay out
    // of the log (they carry device ids).
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (res.status >= 400) return;  // refusals log their own reason
        LogInfo("HTTP", req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

bool Bind(httplib::Server& server, const std::string& host, int& port) {
    if (port == 0) {
        port = server.bind_to_any_port(host);
        return port > 0;
    }
    return server.bind_to_port(host, port);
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
        } else if (a == "--console-idle-seconds") {
            if (!value(v)) return false;
            int seconds = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            if (ec != std::errc() || end != v.data() + v.size() || seconds < 1 || seconds > 7 * 86400)
                return error = "--console-idle-seconds wants 1 to 604800, got '" + v + "'", false;
            o.consoleIdleSeconds = seconds;
        } else if (a == "--config") {
            if (!value(v)) return false;
            if (v.empty()) return error = "--config wants a file", false;
            o.configFile = v;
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
    std::unique_ptr<ConsoleStore> consoleStore;
    std::unique_ptr<LiveSettings> live;
    std::unique_ptr<ConsoleContext> console;
    Router consoleRouter;
    ServiceContext context;
    TlsFiles tls;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<httplib::Server> https;
    std::thread httpThread, httpsThread;

    static void Serve(httplib::Server& server, std::thread& thread) {
        thread = std::thread([&server] { server.listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
    s.context.config = options.configFile.empty() ? ServiceConfig::LoadOrCreate(options.dataDir)
                                                : ServiceConfig::Load(options.configFile);
    s.context.storage = s.storage.get();
    s.context.pictures = DrawPromoPictures();

    // The console's versions serve the game from here on; service.json seeds the first.
    s.consoleStore = options.postgres.empty() ? OpenSqliteConsoleStore(options.dataDir / "service.sqlite")
                                              : OpenPostgresConsoleStore(options.postgres);
    if (!s.consoleStore) return s.storage.reset(), false;
    s.live = std::make_unique<LiveSettings>(*s.consoleStore, s.context.config);
    if (!s.live->SeedFromFile()) {
        LogError(kTag, "cannot seed the first settings version");
        s.consoleStore.reset();
        s.storage.reset();
        return false;
    }
    LiveSettings* live = s.live.get();
    ConsoleStore* consoleStore = s.consoleStore.get();
    s.context.live = [live](std::string_view install) { return live->For(install); };
    s.context.uploadedPicture = [consoleStore](const std::string& name) { return consoleStore->GetPicture(name); };
    s.console = std::make_unique<ConsoleContext>();
    s.console->store = consoleStore;
    s.console->storage = s.storage.get();
    s.console->live = live;
    s.console->drawnPictures = &s.context.pictures;
    s.console->options.idleSeconds = options.consoleIdleSeconds;
    s.consoleRouter = Router();
    RegisterConsoleRoutes(s.consoleRouter, *s.console);

    s.http = std::make_unique<httplib::Server>();
    Configure(*s.http);
    if (!Bind(*s.http, options.host, s.options.port)) {
        LogError(kTag, "cannot listen on " + Base("http", options.host, options.port));
        s.http.reset();
        return false;
    }
    RegisterRoutes(*s.http, s.context, HttpBase());
    ServeRouterOn(*s.http, s.consoleRouter, "/console", false);

    if (options.tls) {
        if (!EnsureCertificates(options.dataDir, s.tls)) {
            s.http.reset();
            return false;
        }
        const TlsFiles files = s.tls;
        auto server = std::make_unique<httplib::SSLServer>([files](SSL_CTX& ctx) {
            SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
            return SSL_CTX_use_certificate_chain_file(&ctx, files.serverCert.c_str()) == 1 &&
                   SSL_CTX_use_PrivateKey_file(&ctx, files.serverKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
                   SSL_CTX_check_private_key(&ctx) == 1;
        });
        if (!server->is_valid()) {
            LogError(kTag, "the TLS listener cannot load '" + files.serverCert.string() + "'");
            s.http.reset();
            return false;
        }
        s.https = std::move(server);
        Configure(*s.https);
        if (!Bind(*s.https, options.tlsHost, s.options.tlsPort)) {
            LogError(kTag, "cannot listen on " + Base("https", options.tlsHost, options.tlsPort));
            s.http.reset();
            s.https.reset();
            return false;
        }
        RegisterRoutes(*s.https, s.context, HttpsBase());
        ServeRouterOn(*s.https, s.consoleRouter, "/console", true);
        s.console->options.httpsBase = HttpsBase();
    }
    Impl::Serve(*s.http, s.httpThread);
    if (s.https) Impl::Serve(*s.https, s.httpsThread);
    LogInfo(kTag, "storage: " + std::string(s.storage->Kind()));
    return true;
}

void Service::Stop() {
    Impl& s = *impl_;
    for (auto* server : {s.http.get(), s.https.get()})
        if (server) server->stop();
    if (s.httpThread.joinable()) s.httpThread.join();
    if (s.httpsThread.joinable()) s.httpsThread.join();
    s.http.reset();
    s.https.reset();
    s.console.reset();
    s.live.reset();
    s.consoleStore.reset();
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
    if (impl_->options.tls) line += " ca=" + impl_->tls.caCert.string() + " console=" + HttpsBase() + "/console";
    return line;
}

}  // namespace bv::service
