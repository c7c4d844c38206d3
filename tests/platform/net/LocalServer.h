#pragma once
// A cpp-httplib server on 127.0.0.1 and an ephemeral port, serving from a
// background thread for the life of the object; and a bounded pump that steps
// frames until a web answer has come back.
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace bv::test {

class LocalServer {
public:
    // `routes` registers the handlers before the server starts (they are not
    // safe to add while it serves).
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes)
        : LocalServer(std::make_unique<httplib::Server>(), routes) {}
    // An https:// server presenting `certFile` (PEM) with its `keyFile`.
    LocalServer(const std::function<void(httplib::Server&)>& routes, const std::string& certFile,
                const std::string& keyFile)
        : LocalServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()), routes) {
        scheme_ = "https";
    }
    ~LocalServer() { Stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    void Stop() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    bool running() const { return port_ > 0 && server_->is_running(); }
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // "127.0.0.1:PORT", as a host setting takes it.
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    LocalServer(std::unique_ptr<httplib::Server> server, const std::function<void(httplib::Server&)>& routes)
        : server_(std::move(server)) {
        routes(*server_);
        // One request per connection: a client that keeps its connections (the
        // shared WebClient does) would otherwise hold Stop() for the keep-alive time.
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_ = "http";
    int port_ = -1;
    std::thread thread_;
};

// An address on 127.0.0.1 where nothing listens: a port the system hands out
// to a socket that is closed again without ever listening.
inline std::string DeadUrl(const std::string& path) {
    int port = 9;  // discard; only used if the probe socket fails
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
    }
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Runs `frame` until `done` holds, at most `maxFrames` times and `maxWall` of
// real time; sleeps a little per frame so the server thread gets to answer.
inline bool PumpUntil(const std::function<void()>& frame, const std::function<bool()>& done, int maxFrames = 2000,
                      std::chrono::milliseconds maxWall = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + maxWall;
    for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < until; ++i) {
        if (done()) return true;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace bv::test
