// brickvolley-service: the game's own web service (update check, feedback,
// cross-promotion, remote settings, analytics). Serves until SIGINT or SIGTERM.
//
//     brickvolley-service --listen 127.0.0.1:8080 --data-dir DIR
//                         [--tls-listen 127.0.0.1:8443] [--no-tls] [--postgres CONNINFO]
//                         [--web-root DIR]   (the game for the browser, at /play/)
//
// Once it serves it prints one line on standard output:
//     brickvolley-service ready http://127.0.0.1:8080 https://127.0.0.1:8443 storage=sqlite ca=DIR/tls/ca.pem
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Service.h"

int main(int argc, char** argv) {
    using namespace bv::service;
    std::vector<std::string> args(argv + 1, argv + argc);
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(args, options, error)) {
        std::fprintf(stderr, "brickvolley-service: %s\n", error.c_str());
        std::fprintf(stderr,
                     "usage: brickvolley-service --listen HOST:PORT --data-dir DIR [--tls-listen HOST:PORT] "
                     "[--no-tls] [--postgres CONNINFO] [--web-root DIR]\n");
        return 2;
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
