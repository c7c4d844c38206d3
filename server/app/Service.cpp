#include "app/Service.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <chrono>
#include <thread>

#include "app/Certificates.h"
#include "http/HttpTypes.h"
#include "routes/PlayFiles.h"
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

// Routes written against HttpTypes.h's Router, reached from this httplib
// listener: the request is copied into an HttpRequest, the answer back.
void MountRouter(httplib::Server& server, const Router& router, const std::string& pattern, bool tls) {
    server.Get(pattern, [&router, tls](const httplib::Request& in, httplib::Response& out) {
        HttpRequest req;
        req.method = in.method;
        req.path = in.path;
        if (const auto q = in.target.find('?'); q != std::string::npos) req.rawQuery = in.target.substr(q + 1);
        req.query = ParseUrlEncoded(req.rawQuery);
        for (const auto& [name, value] : in.headers) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            req.headers.emplace(std::move(lower), value);
        }
        req.body = in.body;
        req.peer = in.remote_addr;
        req.tls = tls;
        const HttpHandler* handler = nullptr;
        if (router.Find(req.method, req.path, &handler) != Router::Match::Found) {
            out.status = 404;
            out.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        HttpResponse res;
        (*handler)(req, res);
        out.status = res.status;
        std::string type = "application/octet-stream";
        for (const auto& [name, value] : res.headers) {
            if (name == "Content-Type") type = value;
            else out.set_header(name, value);
        }
        if (res.status != 304) out.set_content(std::move(res.body), type);
    });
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
        } else if (a == "--web-root") {
            if (!value(v)) return false;
            o.webRoot = v;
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
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<httplib::Server> https;
    std::thread httpThread, httpsThread;
    std::unique_ptr<PlayFiles> play;
    Router router;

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
    s.context.config = ServiceConfig::LoadOrCreate(options.dataDir);
    s.context.storage = s.storage.get();
    s.context.pictures = DrawPromoPictures();

    s.http = std::make_unique<httplib::Server>();
    Configure(*s.http);
    if (!Bind(*s.http, options.host, s.options.port)) {
        LogError(kTag, "cannot listen on " + Base("http", options.host, options.port));
        s.http.reset();
        return false;
    }
    RegisterRoutes(*s.http, s.context, HttpBase());
    s.router = Router();
    s.play.reset();
    if (!options.webRoot.empty()) {
        if (!std::filesystem::is_directory(options.webRoot, ec))
            LogWarning(kTag, "--web-root '" + options.webRoot.string() + "' is not a folder (yet): /play/ answers 404");
        s.play = std::make_unique<PlayFiles>(options.webRoot);
        s.play->Register(s.router);
        MountRouter(*s.http, s.router, R"(/play(/.*)?)", false);
    }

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
        if (s.play) MountRouter(*s.https, s.router, R"(/play(/.*)?)", true);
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
