// The listener against slow, hostile and ordinary clients, in this process
// (small limits so that every deadline passes quickly), on loopback.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ServiceLog.h"
#include "http/HttpServer.h"

namespace bv::service {
namespace {

using namespace std::chrono_literals;

// A raw loopback connection: what a hostile client sends, byte for byte.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // What arrives first, waiting at most `wait`.
    std::string ReadSome(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return "";
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
    // Everything until the peer closes or `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait, bool* closed = nullptr) {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed) *closed = true;
                return out;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (closed) *closed = false;
        return out;
    }

private:
    int fd_ = -1;
};

int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
}

class HttpListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogWatcher([this](const std::string& line) { lines_.push_back(line); });
        router.Get("/hello", [](const HttpRequest& req, HttpResponse& res) {
            res.SetContent("hello " + req.peer, "text/plain");
        });
        router.Post("/echo", [](const HttpRequest& req, HttpResponse& res) {
            res.SetContent(req.Param("text").value_or("") + "|" + std::to_string(req.body.size()), "text/plain");
        });
        router.Get("/slow", [](const HttpRequest&, HttpResponse& res) {
            std::this_thread::sleep_for(600ms);
            res.SetContent("finished", "text/plain");
        });
        router.Get("/stream", [](const HttpRequest&, HttpResponse& res) {
            auto n = std::make_shared<int>(0);
            res.SetStream([n](std::string& chunk) {
                chunk = "line " + std::to_string((*n)++) + "\n";
                return *n < 500;
            }, "text/plain");
        });
    }
    void TearDown() override {
        if (server) server->Stop();
        SetLogWatcher(nullptr);
    }
    void Serve(HttpLimits limits) {
        server = std::make_unique<HttpServer>(router, limits);
        std::string error;
        ASSERT_TRUE(server->Listen("127.0.0.1", port, nullptr, error)) << error;
        server->Start();
    }
    static HttpLimits Small() {
        HttpLimits l;
        l.headerDeadline = 400ms;
        l.bodyDeadline = 400ms;
        l.maxHeaderBytes = 4096;
        l.maxHeaderCount = 20;
        l.maxBodyBytes = 1000;
        l.workers = 2;
        return l;
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5);
        c.set_read_timeout(5);
        return c;
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> copy;
        SetLogWatcher(nullptr);  // takes the log's lock: no line is being added
        copy = lines_;
        SetLogWatcher([this](const std::string& line) { lines_.push_back(line); });
        return copy;
    }

    Router router;
    std::unique_ptr<HttpServer> server;
    int port = 0;
    std::vector<std::string> lines_;
};

TEST_F(HttpListenerTest, HostileRequestsAreRefusedAndLoggedOnce) {
    Serve(Small());
    struct Case {
        const char* name;
        std::string first;         // sent at once
        std::string dribble;       // then one byte of this every 100 ms, for 1.2 s
        int status;
        const char* logged;        // in the one log line of the refusal
    };
    std::string manyHeaders = "GET /hello HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 40; ++i) manyHeaders += "X-Flood-" + std::to_string(i) + ": v\r\n";
    const std::vector<Case> cases = {
        {"headers dribbled past the deadline", "GET /hello HTTP/1.1\r\nHost: x\r\n", "X-Slow: aaaaaaaaaaaaa", 408,
         "headers not received within the header deadline"},
        {"more header lines than the cap", manyHeaders + "\r\n", "", 431, "more than 20 header lines"},
        {"header bytes over the cap", "GET /hello HTTP/1.1\r\nX-Big: " + std::string(5000, 'b') + "\r\n\r\n", "", 431,
         "headers longer than 4096 bytes"},
        {"body over the cap", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n", "", 413,
         "body larger than 1000 bytes"},
        {"chunked body over the cap",
         "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + std::string(1000, 'c') +
             "\r\n5\r\nccccc\r\n0\r\n\r\n",
         "", 413, "body larger than 1000 bytes"},
        {"body slower than its deadline", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc", "defgh",
         408, "body not received within the body deadline"},
        {"not HTTP", "HELLO THERE\r\n\r\n", "", 400, "malformed request"},
        {"no such address, with an escape byte", "GET /nothing%1b%5b31m HTTP/1.1\r\nHost: x\r\n\r\n", "", 404,
         "/nothing\\x1b[31m from 127.0.0.1 refused: no such address"},
        {"wrong method", "DELETE /hello HTTP/1.1\r\nHost: x\r\n\r\n", "", 405, "method not allowed"},
    };
    for (const auto& c : cases) {
        const std::size_t before = LogLines().size();
        RawClient client(port);
        ASSERT_TRUE(client.connected()) << c.name;
        client.Send(c.first);
        std::string answer;
        if (!c.dribble.empty()) {
            for (char ch : c.dribble) {
                answer += client.ReadUntilClosed(100ms);
                if (!client.Send(std::string(1, ch)) || !answer.empty()) break;
            }
        }
        bool closed = false;
        // Generous: a loaded machine (a sanitizer build among many tests) is slow to close.
        answer += client.ReadUntilClosed(10s, &closed);
        EXPECT_EQ(StatusOf(answer), c.status) << c.name << ": " << answer.substr(0, 80);
        if (c.status != 404 && c.status != 405) {
            EXPECT_TRUE(closed) << c.name;
            EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << c.name;
        }
        // The socket may close a moment before its line is written.
        int matching = 0;
        for (int attempt = 0; attempt < 500 && matching == 0; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(10ms);
            const auto lines = LogLines();
            for (std::size_t i = before; i < lines.size(); ++i) {
                if (lines[i].find(c.logged) == std::string::npos) continue;
                ++matching;
                EXPECT_NE(lines[i].find("127.0.0.1"), std::string::npos) << lines[i];
                EXPECT_EQ(lines[i].find('\x1b'), std::string::npos) << c.name;
            }
        }
        EXPECT_EQ(matching, 1) << c.name;
    }
    // Still serving after all of that.
    auto r = Client().Get("/hello");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "hello 127.0.0.1");
}

TEST_F(HttpListenerTest, SlowClientsCostASocketNotAWorker) {
    HttpLimits limits = Small();
    limits.headerDeadline = 3s;  // they stay for the whole test
    limits.maxConnectionsPerPeer = 1000;
    limits.workers = 2;
    Serve(limits);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->Send(i % 2 ? "GET /hello HTTP/1.1\r\nHost: x\r\nX-Wait: " : "POST /echo HTTP/1.1\r\n");
    }
    // Every ordinary request answers while all 200 are held open.
    auto client = Client();
    for (int i = 0; i < 50; ++i) {
        auto r = client.Post("/echo", "text=" + std::to_string(i), "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->body, std::to_string(i) + "|" + std::to_string(5 + std::to_string(i).size()));
    }
    EXPECT_GE(server->openConnections(), 200u);
    // And stopping does not wait for them.
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    bool closed = false;
    slow.front()->ReadUntilClosed(1s, &closed);
    EXPECT_TRUE(closed);
}

TEST_F(HttpListenerTest, StopFinishesTheRequestInFlight) {
    Serve(Small());
    std::string answer;
    std::thread asker([&] {
        RawClient c(port);
        c.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
        answer = c.ReadUntilClosed(5s);
    });
    std::this_thread::sleep_for(200ms);  // the handler is running
    RawClient idle(port);
    ASSERT_TRUE(idle.connected());
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    asker.join();
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_NE(answer.find("finished"), std::string::npos);
    EXPECT_LT(took, 3s);
    // New connections are no longer taken.
    RawClient late(port);
    EXPECT_FALSE(late.connected() && late.Send("GET /hello HTTP/1.1\r\n\r\n") &&
                 StatusOf(late.ReadUntilClosed(500ms)) == 200);
}

TEST_F(HttpListenerTest, ConnectionsPerPeerAreCapped) {
    HttpLimits limits = Small();
    limits.maxConnectionsPerPeer = 5;
    Serve(limits);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 5; ++i) held.push_back(std::make_unique<RawClient>(port));
    std::this_thread::sleep_for(100ms);
    RawClient sixth(port);
    bool closed = false;
    sixth.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(sixth.ReadUntilClosed(2s, &closed)), 0);
    EXPECT_TRUE(closed);
    std::this_thread::sleep_for(50ms);
    int refusals = 0;
    for (const auto& line : LogLines())
        if (line.find("connection from 127.0.0.1 refused: too many connections from this peer") != std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, 1);

    // A flood of refusals is folded: a line a second at most, with the count.
    const auto floodStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) {
        RawClient more(port);
        more.ReadUntilClosed(500ms);
    }
    const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    std::this_thread::sleep_for(1500ms);  // the last count goes out a second after the line before it
    int lines = 0;
    long counted = 0;
    for (const auto& line : LogLines()) {
        if (line.find("refused: too many connections from this peer") != std::string::npos) {
            ++lines;
            ++counted;
        }
        const auto more = line.find(" more connections refused in the last ");
        if (more != std::string::npos) {
            EXPECT_NE(line.find(": too many connections from this peer (the last from 127.0.0.1)"), std::string::npos)
                << line;
            ++lines;
            counted += std::stol(line.substr(line.rfind(' ', more - 1) + 1));
        }
    }
    EXPECT_EQ(counted, 41);
    EXPECT_LE(lines, 2 + static_cast<int>(floodSeconds));
    held.clear();  // room again
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Client().Get("/hello"));
}

TEST_F(HttpListenerTest, StreamedAnswersArriveWholeInChunks) {
    Serve(Small());
    auto r = Client().Get("/stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Transfer-Encoding"), "chunked");
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(r->body, expected);
    // Keep-alive holds across requests on one connection, and a body with Expect: 100-continue is taken.
    auto client = Client();
    client.set_keep_alive(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get("/hello")->status, 200);
    RawClient raw(port);
    raw.Send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 6\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
    EXPECT_EQ(StatusOf(raw.ReadSome(2s)), 100);
    raw.Send("text=a");
    EXPECT_NE(raw.ReadSome(2s).find("a|6"), std::string::npos);
}

}  // namespace
}  // namespace bv::service
