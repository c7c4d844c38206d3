// brickvolley-service: the game's own web service (update check, feedback,
// cross-promotion, remote settings, analytics). Serves until SIGINT or SIGTERM.
//
//     brickvolley-service --listen 127.0.0.1:8080 --data-dir DIR
//                         [--tls-listen 127.0.0.1:8443] [--no-tls] [--postgres CONNINFO]
//                         [--postgres-pool N] [--workers N] [--analytics-rate R] [--feedback-rate R]
//                         [--trust-proxy] [--console-idle-seconds N] [--web-root DIR]
//     brickvolley-service --add-operator NAME --data-dir DIR [--postgres CONNINFO]   < password
//     brickvolley-service --remove-operator NAME --data-dir DIR [--postgres CONNINFO]
//
// Once it serves it prints one line on standard output:
//     brickvolley-service ready http://127.0.0.1:8080 https://127.0.0.1:8443 storage=sqlite ca=DIR/tls/ca.pem
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/Service.h"
#include "app/ServiceConfig.h"
#include "console/Passwords.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace {

constexpr const char* kUsage =
    "usage: brickvolley-service --listen HOST:PORT --data-dir DIR [--tls-listen HOST:PORT] [--no-tls]\n"
    "                           [--postgres CONNINFO] [--postgres-pool N] [--workers N] [--analytics-rate R]\n"
    "                           [--feedback-rate R] [--trust-proxy] [--config FILE] [--console-idle-seconds N]\n"
    "                           [--web-root DIR]\n"
    "       brickvolley-service --add-operator NAME | --remove-operator NAME --data-dir DIR [--postgres CONNINFO]\n";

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
    "  --console-idle-seconds N  end a console session after N seconds unused (default 1800)\n"
    "  --add-operator NAME     let NAME sign in to the console at https://HOST:PORT/console;\n"
    "                          the password (12 characters or more) is read from standard input\n"
    "  --remove-operator NAME  take NAME's sign-in away and end its sessions\n"
    "  --web-root DIR          serve the game for the browser (scripts/web.sh's build-web/) at /play/\n"
    "  --default-config        print the default service.json and exit\n"
    "  --help                  print this text and exit\n"
    "  --version               print the version and exit\n"
    "\n"
    "Once it serves it prints one line on standard output:\n"
    "  brickvolley-service ready http://HOST:PORT https://HOST:PORT storage=sqlite ca=DIR/tls/ca.pem\n"
    "                      console=https://HOST:PORT/console\n";

// One line from standard input; with a terminal there, without echo.
bool ReadPassword(const char* prompt, std::string& out) {
    const bool terminal = isatty(STDIN_FILENO);
    termios old{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, out));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return ok;
}

// --add-operator / --remove-operator: the password comes from standard input,
// never from the command line (where every user of the machine could read it).
int Operators(std::vector<std::string> args) {
    using namespace bv::service;
    std::string add, remove;
    for (std::size_t i = 0; i < args.size();) {
        if ((args[i] == "--add-operator" || args[i] == "--remove-operator") && i + 1 < args.size()) {
            (args[i] == "--add-operator" ? add : remove) = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            ++i;
        }
    }
    ServiceOptions options;
    std::string error;
    if (add.empty() == remove.empty()) error = "give one of --add-operator NAME or --remove-operator NAME";
    else if (!ParseServiceOptions(args, options, error)) {}
    else if (!OperatorNameOk(add.empty() ? remove : add)) error = "an operator name is 1 to 32 of a-z 0-9 . _ -";
    if (!error.empty()) {
        std::fprintf(stderr, "brickvolley-service: %s\n", error.c_str());
        return 2;
    }
    std::filesystem::create_directories(options.dataDir);
    // The Storage first: the console's tables hang off its analytics table.
    auto storage = !options.usePostgres ? OpenSqliteStorage(options.dataDir / "service.sqlite") : OpenPostgresStorage(options.postgres, 1);
    auto store = !storage ? nullptr
                     : !options.usePostgres ? OpenSqliteConsoleStore(options.dataDir / "service.sqlite")
                                            : OpenPostgresConsoleStore(options.postgres);
    if (!store) return 1;
    if (!remove.empty()) {
        if (!store->RemoveOperator(remove)) {
            std::fprintf(stderr, "brickvolley-service: no operator '%s'\n", remove.c_str());
            return 1;
        }
        std::fprintf(stderr, "brickvolley-service: operator '%s' removed (and signed out)\n", remove.c_str());
        return 0;
    }
    std::string password, again;
    if (!ReadPassword("Password: ", password)) return std::fprintf(stderr, "brickvolley-service: no password on standard input\n"), 1;
    if (isatty(STDIN_FILENO) && (!ReadPassword("Again: ", again) || again != password))
        return std::fprintf(stderr, "brickvolley-service: the two passwords differ\n"), 1;
    if (password.size() < 12 || password.size() > 1024)
        return std::fprintf(stderr, "brickvolley-service: a password of 12 to 1024 characters, please\n"), 1;
    const auto hash = HashPassword(password);
    if (!hash || !store->PutOperator(add, *hash)) return 1;
    store->RemoveSessionsOf(add);
    std::fprintf(stderr, "brickvolley-service: operator '%s' can sign in\n", add.c_str());
    return 0;
}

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
    for (const auto& a : args)
        if (a == "--add-operator" || a == "--remove-operator") return Operators(args);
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
