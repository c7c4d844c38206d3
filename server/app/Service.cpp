/*
 * Turns the command line into options and runs the service's whole life from them. Start opens the
 * storages, seeds the live settings, binds the ports, registers the routes and lets the server run
 * last; Stop takes the parts down from the server inwards. Service::Impl owns the parts, and many
 * of them hold plain pointers to one another, so the order of making and resetting them matters. A
 * background thread folds analytics events while the service is up. The address methods read the
 * stored options, so they describe the latest Start.
 */
#include "app/Service.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/Certificates.h"
#include "console/ConsoleRoutes.h"
#include "console/LiveSettings.h"
#include "storage/ConsoleStore.h"
#include "http/HttpServer.h"
#include "routes/PlayFiles.h"
#include "routes/BackupRoutes.h"
#include "storage/BackupStore.h"
#include "routes/PromoPictures.h"
#include "app/ServiceLog.h"
#include "routes/ServiceRoutes.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "SERVICE";

// Splits at the last colon so that IPv6 hosts work: "[::1]:8080" gives "[::1]" and 8080, and the
// brackets are then removed to leave "::1". An empty host, an empty port, trailing characters as
// in "80x" and ports above 65535 are refused; port 0 is accepted. host and port may already be
// changed when it returns false.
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

// Stops at the first bad argument with error set; options before it have already been written to
// o. A repeated option overwrites its earlier value.
bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions& o, std::string& error) {
    bool haveData = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Moves the loop past the value, which is taken as it stands even if it begins with
            // "--". The reference a still names the option itself, so later error texts stay
            // right.
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--listen") {
            if (!value(v)) return false;
            // The comma operator sets the error and then returns false; the same form is used for
            // the other checks below.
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
            // An empty folder name counts as not given, so the check after the loop refuses it.
            haveData = !v.empty();
        } else if (a == "--postgres") {
            if (!value(o.postgres)) return false;
            // An unset variable ("--postgres $DB") must not quietly keep the data on local disk.
            if (o.postgres.find_first_not_of(" \t") == std::string::npos)
                return error = "--postgres needs a connection string (it was empty)", false;
            o.usePostgres = true;
        } else if (a == "--console-idle-seconds") {
            if (!value(v)) return false;
            int seconds = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // The whole text must be a number: "60s" stops at the "s" and is refused. 7 * 86400 is
            // the 604800 in the message.
            if (ec != std::errc() || end != v.data() + v.size() || seconds < 1 || seconds > 7 * 86400)
                return error = "--console-idle-seconds wants 1 to 604800, got '" + v + "'", false;
            o.consoleIdleSeconds = seconds;
        } else if (a == "--postgres-pool" || a == "--workers") {
            if (!value(v)) return false;
            int n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 256)
                return error = a + " wants a whole number from 1 to 256, got '" + v + "'", false;
            (a == "--workers" ? o.workers : o.postgresPool) = n;
        } else if (a == "--analytics-rate" || a == "--feedback-rate") {
            if (!value(v)) return false;
            char* end = nullptr;
            const double rate = std::strtod(v.c_str(), &end);
            // strtod reads an empty text as 0 with nothing left over, hence the separate test.
            // !(rate >= 0.0) also refuses NaN, for which a plain rate < 0 would be false, and
            // infinity fails the upper bound.
            if (v.empty() || *end != '\0' || !(rate >= 0.0) || rate > 1e6)
                return error = a + " wants requests a second (0: no limit), got '" + v + "'", false;
            (a == "--analytics-rate" ? o.analyticsRate : o.feedbackRate) = rate;
        } else if (a == "--trust-proxy") {
            o.trustProxy = true;
        } else if (a == "--web-root") {
            if (!value(v)) return false;
            if (v.empty()) return error = "--web-root wants a folder", false;
            o.webRoot = v;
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
    // Done after the loop, so --listen and --tls-listen may come in either order.
    if (o.tlsHost.empty()) o.tlsHost = o.host;
    return true;
}

// Folds the queued analytics events into the console's rollups every couple
// of seconds, so the work is done in bulk beside the inserts (the views fold
// what is left before they read). With several services on one database the
// one that finds a fold running leaves it be.
class RollupFolder {
public:
    // The thread runs from construction on and uses the store by reference, so the store must
    // outlive this object.
    explicit RollupFolder(ConsoleStore& store) : thread_([this, &store] { Run(store); }) {}
    ~RollupFolder() {
        {
            // stop_ is set under the lock so that the thread cannot miss the wake-up between
            // testing it and going to sleep. join() then waits for a fold in progress, after which
            // the store is no longer used.
            std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    RollupFolder(const RollupFolder&) = delete;
    RollupFolder& operator=(const RollupFolder&) = delete;

private:
    void Run(ConsoleStore& store) {
        std::unique_lock lock(m_);
        // wait_for returns stop_: false after two quiet seconds, which leads to a fold, and true
        // once stopping, which ends the loop without another one.
        while (!wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; })) {
            // The fold runs unlocked so that the destructor can set stop_ meanwhile. If it did,
            // the next wait_for sees that before sleeping and returns at once.
            lock.unlock();
            store.FoldEvents(false);  // a failure is logged by the store; the queue waits for the next try
            lock.lock();
        }
    }
    std::mutex m_;
    std::condition_variable wake_;
    bool stop_ = false;
    // Declared last because members are initialised in this order: the mutex, the condition and
    // stop_ must exist before the thread starts using them.
    std::thread thread_;
};

// context, console and backupContext point into the unique_ptr members without owning anything
// there, so those owners must stay in place while requests can run.
struct Service::Impl {
    ServiceOptions options;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ConsoleStore> consoleStore;
    std::unique_ptr<LiveSettings> live;
    std::unique_ptr<ConsoleContext> console;
    std::unique_ptr<RollupFolder> folder;
    ServiceContext context;
    std::unique_ptr<BackupStore> backups;
    BackupContext backupContext;
    TlsFiles tls;
    Router router;
    std::unique_ptr<PlayFiles> play;  // the browser build at /play/, with --web-root
    std::unique_ptr<HttpServer> server;
};

Service::Service() : impl_(std::make_unique<Impl>()) {}
Service::~Service() { Stop(); }

bool Service::Start(const ServiceOptions& options) {
    // Clears an earlier run first, so Start can be called again on the same object.
    Stop();
    Impl& s = *impl_;
    s.options = options;
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // This test decides, not the result of creating the folder, so one that already exists is
    // fine.
    if (!std::filesystem::is_directory(options.dataDir, ec)) {
        LogError(kTag, "cannot use the data folder '" + options.dataDir.string() + "'");
        return false;
    }
    s.storage = options.usePostgres
                    ? OpenPostgresStorage(options.postgres, static_cast<std::size_t>(options.postgresPool))
                    : OpenSqliteStorage(options.dataDir / "service.sqlite");
    if (!s.storage) return false;
    // The players' progress backups: tables of their own, beside the rest.
    auto backupSql = options.usePostgres ? OpenBackupPostgres(options.postgres)
                                         : OpenBackupSqlite(options.dataDir / "backups.sqlite");
    if (!backupSql) {
        s.storage.reset();
        return false;
    }
    s.backups = std::make_unique<BackupStore>(std::move(backupSql));
    if (!s.backups->SetUp()) {
        s.backups.reset();
        s.storage.reset();
        return false;
    }
    s.backupContext.store = s.backups.get();
    // The clock is passed in as a function returning whole seconds since the epoch.
    s.backupContext.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    // A fresh context drops what an earlier Start left, such as a rate limiter that the new
    // options no longer ask for.
    s.context = ServiceContext();
    s.context.config = options.configFile.empty() ? ServiceConfig::LoadOrCreate(options.dataDir)
                                                  : ServiceConfig::Load(options.configFile);
    s.context.storage = s.storage.get();
    s.context.pictures = DrawPromoPictures();
    // A rate of 0 leaves the limiter pointer unset. Otherwise the second argument is ten times the
    // rate: 5 a second gives RateLimiter(5, 50).
    if (options.analyticsRate > 0)
        s.context.analyticsLimit = std::make_shared<RateLimiter>(options.analyticsRate, options.analyticsRate * 10);
    if (options.feedbackRate > 0)
        s.context.feedbackLimit = std::make_shared<RateLimiter>(options.feedbackRate, options.feedbackRate * 10);

    // The console's versions serve the game from here on; service.json seeds the first.
    s.consoleStore = options.usePostgres ? OpenPostgresConsoleStore(options.postgres)
                                         : OpenSqliteConsoleStore(options.dataDir / "service.sqlite");
    // A store that failed to open leaves live null, and the test below handles both failures
    // together.
    s.live = s.consoleStore ? std::make_unique<LiveSettings>(*s.consoleStore, s.context.config) : nullptr;
    if (!s.live || !s.live->SeedFromFile()) {
        LogError(kTag, "cannot open the console's store or seed its first settings version");
        // live was built on the console store, so it goes first.
        s.live.reset();
        s.consoleStore.reset();
        s.storage.reset();
        return false;
    }
    // The lambdas below copy these plain pointers, so they do not refer to locals of Start. They
    // hold as long as Impl keeps the two objects, and Stop shuts the server down before it resets
    // either.
    LiveSettings* live = s.live.get();
    ConsoleStore* consoleStore = s.consoleStore.get();
    s.folder = std::make_unique<RollupFolder>(*consoleStore);
    s.context.live = [live](std::string_view install) { return live->For(install); };
    s.context.uploadedPicture = [consoleStore](const std::string& name) { return consoleStore->GetPicture(name); };
    s.console = std::make_unique<ConsoleContext>();
    s.console->store = consoleStore;
    s.console->storage = s.storage.get();
    s.console->live = live;
    s.console->drawnPictures = &s.context.pictures;
    s.console->options.idleSeconds = options.consoleIdleSeconds;

    // Starting from an empty router keeps the routes of an earlier run from being registered a
    // second time.
    s.router = Router();
    HttpLimits limits;
    limits.workers = options.workers;
    limits.trustLoopbackProxy = options.trustProxy;
    s.server = std::make_unique<HttpServer>(s.router, limits);
    std::string error;
    // The port comes from s.options, the stored copy that HttpBase reads later, and not from the
    // caller's options.
    if (!s.server->Listen(options.host, s.options.port, nullptr, error)) {
        LogError(kTag, "cannot listen on " + Base("http", options.host, options.port) + ": " + error);
        s.server.reset();
        s.storage.reset();
        return false;
    }
    if (options.tls) {
        // The certificate files must exist before the HTTPS port is opened with them.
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
    // The addresses are built after both Listen calls and before the routes that receive them are
    // registered.
    s.context.httpBase = HttpBase();
    s.context.httpsBase = HttpsBase();
    RegisterRoutes(s.router, s.context);
    s.console->options.httpsBase = HttpsBase();
    RegisterConsoleRoutes(s.router, *s.console);
    s.play.reset();
    if (!options.webRoot.empty()) {
        // A missing folder brings a warning and not a failed start; the /play/ routes are
        // registered either way.
        if (!std::filesystem::is_directory(options.webRoot, ec))
            LogWarning(kTag, "--web-root '" + options.webRoot.string() + "' is not a folder (yet): /play/ answers 404");
        s.play = std::make_unique<PlayFiles>(options.webRoot);
        s.play->Register(s.router);
    }
    RegisterBackupRoutes(s.router, s.backupContext);
    // Runs after the last route is registered, so requests are not served from a half-filled
    // router.
    s.server->Start();
    LogInfo(kTag, "storage: " + std::string(s.storage->Kind()));
    return true;
}

// The server stops first, so no handler is left using what follows. The folder's thread is joined
// and live is dropped before the console store they both use. Resetting a null pointer does
// nothing, so Stop may be called twice or before Start.
void Service::Stop() {
    Impl& s = *impl_;
    if (s.server) s.server->Stop();
    s.server.reset();
    s.console.reset();
    s.folder.reset();
    s.live.reset();
    s.consoleStore.reset();
    s.play.reset();
    s.storage.reset();
    s.backups.reset();
}

std::string Service::HttpBase() const { return Base("http", impl_->options.host, impl_->options.port); }

// Empty when TLS is off; ReadyLine tests the option itself and leaves the part out.
std::string Service::HttpsBase() const {
    if (!impl_->options.tls) return "";
    return Base("https", impl_->options.tlsHost, impl_->options.tlsPort);
}

// One line of space-separated parts: the HTTP address, then with TLS the HTTPS address, the
// storage kind, and with TLS also the authority's path and the console address. The storage reads
// "none" before Start and after Stop.
std::string Service::ReadyLine() const {
    std::string line = "brickvolley-service ready " + HttpBase();
    if (impl_->options.tls) line += " " + HttpsBase();
    line += " storage=" + std::string(impl_->storage ? impl_->storage->Kind() : "none");
    if (impl_->options.tls) line += " ca=" + impl_->tls.caCert.string() + " console=" + HttpsBase() + "/console";
    return line;
}

}  // namespace bv::service
