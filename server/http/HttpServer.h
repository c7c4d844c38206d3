#pragma once
// The service's listener: reads requests off plain and TLS sockets, answers
// them with the handlers of a Router, and keeps what a slow or hostile client
// can cost small. Sockets are served by a couple of event-loop threads (a
// connection waiting for bytes costs a socket and a few KB, never a thread);
// handlers run on a separate worker pool, so one that blocks on the storage
// never stalls the reading of other connections.
//
//     Router router;
//     router.Get("/ping", [](const HttpRequest&, HttpResponse& res) { res.SetContent("pong", "text/plain"); });
//     HttpServer server(router, HttpLimits{});
//     int port = 0;
//     std::string error;
//     if (server.Listen("127.0.0.1", port, nullptr, error)) server.Start();
//     ...
//     server.Stop();   // requests in flight finish, idle connections close
//
// Every refusal the listener makes (bad request, deadline passed, too many
// headers, body too large, too many connections, no such address) is logged
// once, with the peer and the reason.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "http/HttpTypes.h"

namespace bv::service {

struct HttpLimits {
    std::size_t maxBodyBytes = 8u << 20;          // one request's body
    std::size_t maxBodyBytesInFlight = 16u << 20;  // every body being read or handled, together (about 160 game batches)
    std::size_t maxHeaderBytes = 16 * 1024;        // request line and every header line, together
    std::size_t maxHeaderCount = 64;
    std::chrono::milliseconds headerDeadline{10000};  // connection (or previous answer) to the end of the headers
    std::chrono::milliseconds bodyDeadline{30000};    // end of headers to the end of the body
    std::chrono::milliseconds writeDeadline{30000};   // each piece of an answer
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerPeer = 64;
    int backlog = 1024;
    int workers = 8;
    int ioThreads = 2;
    // When the direct peer is on loopback (a reverse proxy on this machine),
    // take the client's address from X-Forwarded-For and TLS from
    // X-Forwarded-Proto. Off by default: otherwise anyone could claim any address.
    bool trustLoopbackProxy = false;
};

// Where a TLS listener finds its certificate chain and key (PEM files).
struct HttpTlsFiles {
    std::string certificateChain;
    std::string privateKey;
};

class HttpServer {
public:
    // The router must outlive the server.
    HttpServer(const Router& router, HttpLimits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (port 0: a free one, written back) with the backlog of
    // the limits; with `tls` the listener speaks TLS 1.2+ (AEAD suites only).
    // Call before Start(); any number of listeners share one pool.
    bool Listen(const std::string& host, int& port, const HttpTlsFiles* tls, std::string& error);
    void Start();
    // Stops accepting and closes connections that wait for a request; those
    // in the middle of one finish it (for at most `grace`), then everything closes.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(4000));

    std::size_t openConnections() const;

    struct Impl;  // defined, with the connections it serves, in HttpServer.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv::service
