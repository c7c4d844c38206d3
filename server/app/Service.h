#pragma once
// The running service: its storage, its answers, and one listener serving
// plain HTTP on --listen and HTTPS (with the certificate it made itself) on
// --tls-listen, every address on both.
//
//     ServiceOptions options;
//     options.dataDir = "/tmp/svc";
//     Service service;
//     if (service.Start(options)) std::puts(service.ReadyLine().c_str());
//     ...
//     service.Stop();
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bv::service {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;          // 0: a free port, chosen by the system
    std::string tlsHost;   // empty: the same as host
    int tlsPort = 0;
    bool tls = true;
    std::filesystem::path dataDir;
    bool usePostgres = false;  // --postgres given (an empty string is a usage error, never SQLite)
    std::string postgres;      // a libpq connection string
    int postgresPool = 8;      // connections per process
    int workers = 8;           // handler threads
    // Per peer: analytics batches and feedback requests a second, on average
    // (bursts of 10 x that are taken); 0: no limit.
    double analyticsRate = 5.0;
    double feedbackRate = 1.0;
    // A reverse proxy on this machine forwards for the clients: believe its
    // X-Forwarded-For / X-Forwarded-Proto (from loopback peers only).
    bool trustProxy = false;
    int consoleIdleSeconds = 30 * 60;  // a console session ends after this long unused
    std::filesystem::path configFile;  // empty: service.json in the data folder (written when missing)
    std::filesystem::path webRoot;     // the browser build (build-web/) served at /play/; empty: none
};

// Parses the command line (argv[0] excluded). On a usage error returns false
// with a one-line reason in `error`.
bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions& options, std::string& error);

class Service {
public:
    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Opens the storage, makes the certificates, binds both listeners and starts
    // serving. False (logged) when any of it fails; nothing is left running.
    bool Start(const ServiceOptions& options);
    // Stops both listeners and waits for their threads. Safe to call twice.
    void Stop();

    std::string HttpBase() const;   // "http://127.0.0.1:41234"
    std::string HttpsBase() const;  // empty without TLS
    // "brickvolley-service ready http://... https://... storage=sqlite ca=..."
    std::string ReadyLine() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv::service
