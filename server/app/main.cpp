// brickvolley-service: the game's own web service (update check, feedback,
// cross-promotion, remote settings, analytics). Serves until SIGINT or SIGTERM.
//
//     brickvolley-service --listen 127.0.0.1:8080 --data-dir DIR
//                         [--tls-listen 127.0.0.1:8443] [--no-tls] [--postgres CONNINFO]
//                         [--postgres-pool N] [--workers N] [--analytics-rate R] [--feedback-rate R]
//                         [--trust-proxy]
//                         [--web-root DIR]   (the game for the browser, at /play/)
//
// Once it serves it prints one line on standard output:
//     brickvolley-service ready http://127.0.0.1:8080 https://127.0.0.1:8443 storage=sqlite ca=DIR/tls/ca.pem
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Service.h"
#include "app/ServiceConfig.h"

namespace {

constexpr const char* kUsage =
    "usage: brickvolley-service --listen HOST:PORT --data-dir DIR [--tls-listen HOST:PORT] [--no-tls]\n"
    "                           [--postgres CONNINFO] [--postgres-pool N] [--workers N] [--analytics-rate R]\n"
    "                           [--feedback-rate R] [--trust-proxy] [--config FILE] [--web-root DIR]\n";

// The text of --help; the man page is made from it too.
constexpr const char* kHelp =
    "brickvolley-service answers everything Brick Volley asks of its maker: the update\n"
    "check, the feedback page, the cross-promotion lists and pictures, the remote\n"
    "settings and the analytics upload. It serves until SIGINT or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --listen HOST:PORT      plain HTTP listener (port 0: a free port)\n"
    "  --tls-listen HOST:PORT  HTTPS listener, with a certificate and authority the\n"
    "                          service makes in DIR/tls (default: the --listen host, a free port)\n"
    "  --no-tls                no HTTPS listener\n"
    "  --data-dir DIR          where the service keeps its store, certificates and,\n"
    "                          without --config, service.json (written when missing)\n"
    "  --postgres CONNINFO     keep the store in PostgreSQL (a libpq connection string)\n"
    "                          instead of SQLite in DIR; an empty string is an error\n"
    "  --postgres-pool N       PostgreSQL connections per process (default 8)\n"
    "  --workers N             threads that run the handlers (default 8)\n"
    "  --analytics-rate R      analytics batches a second per peer, bursts of 10 x R (default 5; 0: no limit)\n"
    "  --feedback-rate R       feedback requests a second per peer, bursts of 10 x R (default 1; 0: no limit)\n"
    "  --trust-proxy           believe X-Forwarded-For/-Proto from loopback peers (behind nginx)\n"
    "  --config FILE           read the answers from FILE instead of DIR/service.json\n"
    "  --web-root DIR          serve the game for the browser (scripts/web.sh's build-web/) at /play/\n"
    "  --default-config        print the default service.json and exit\n"
    "  --help                  print this text and exit\n"
    "  --version               print the version and exit\n"
    "\n"
    "Once it serves it prints one line on standard output:\n"
    "  brickvolley-service ready http://HOST:PORT https://HOST:PORT storage=sqlite ca=DIR/tls/ca.pem\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace bv::service;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        }
        if (a == "--version") {
            std::printf("brickvolley-service %s\n", BV_VERSION_TEXT);
            return 0;
        }
        if (a == "--default-config") {
            std::fputs(ServiceConfig::DefaultsText().c_str(), stdout);
            return 0;
        }
    }
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(args, options, error)) {
        std::fprintf(stderr, "brickvolley-service: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    // Two malloc arenas, not one per worker: a burst of large batches on
    // eight workers would otherwise leave eight arenas' worth of freed memory
    // in the process.
    mallopt(M_ARENA_MAX, 2);
    // Every connection is a descriptor: as many as the system allows this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Blocked before any thread starts, so every thread inherits the mask and
    // only the sigwait below takes the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer must not end the service.
    signal(SIGPIPE, SIG_IGN);

    Service service;
    if (!service.Start(options)) {
        std::fprintf(stderr, "brickvolley-service: could not start (see the lines above)\n");
        return 1;
    }
    std::printf("%s\n", service.ReadyLine().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.Stop();
    return 0;
}
