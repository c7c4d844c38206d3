// The game's analytics upload against the scaled-out service: nginx in front
// (TLS), two service processes, one PostgreSQL, all started by
// scripts/service-cluster.sh in a temporary folder. One service is killed with
// SIGKILL and the database restarted mid-upload; every event is stored once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsUpload.h"
#include "platform/services/Settings.h"
#include "support/PostgresServer.h"
#include "support/RuntimeFixture.h"

namespace bv {
namespace {

using Json = nlohmann::json;

std::string Script() { return std::string(BV_SOURCE_DIR) + "/scripts/service-cluster.sh"; }

// Runs the script; its standard output.
std::string RunScript(const std::string& args) {
    std::string out;
    FILE* p = ::popen((Script() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    return out;
}

// Running, not a zombie waiting for a parent that is not us.
bool Alive(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// One request on a new connection from 127.0.0.X (all of 127/8 is this
// machine): the whole answer, read until the peer closes.
std::string AskFrom(int lastByte, int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7f000000u | static_cast<unsigned>(lastByte));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class ServiceClusterTest : public test::RuntimeFixture {
protected:
    void TearDown() override {
        if (started) RunScript("stop --dir " + Quote(clusterDir.path().string()));
        test::RuntimeFixture::TearDown();
    }
    std::vector<pid_t> Pids() {
        std::vector<pid_t> pids;
        std::ifstream in(clusterDir / "pids");
        for (pid_t p; in >> p;) pids.push_back(p);
        return pids;
    }
    test::TempDataDir clusterDir;
    bool started = false;
};

TEST_F(ServiceClusterTest, TheGameThroughNginxAndTwoServicesOnPostgresStoresEveryEventOnce) {
    if (test::PostgresServer::FindBinaries().empty()) GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup.sh)";
    if (!std::filesystem::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh)";
    test::PostgresServer postgres;
    ASSERT_TRUE(postgres.Start()) << postgres.error();
    ASSERT_TRUE(postgres.CreateDatabase("bv"));

    // Analytics 2 batches a second per peer (bursts of 20), feedback 1 (bursts of 10).
    const std::string out = RunScript("start --processes 2 --dir " + Quote(clusterDir.path().string()) + " --postgres " +
                                      Quote(postgres.Connection("bv")) + " --exe " + Quote(BV_SERVICE_EXE_PATH) +
                                      " --analytics-rate 2 --feedback-rate 1");
    started = true;
    const auto at = out.find("service-cluster ready ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream words(out.substr(at));
    std::string w1, w2, https, http, processes, ca;
    words >> w1 >> w2 >> https >> http >> processes >> ca;
    ASSERT_EQ(processes, "processes=2");
    ca = ca.substr(3);
    const auto pids = Pids();
    ASSERT_EQ(pids.size(), 3u);  // two services, then nginx

    Settings settings;
    settings.LoadText(Json({{"app", {{"packageId", "com.brickvolley.game"}}},
                            {"analytics", {{"uploadAddress", https + "/analytics/batch"}}},
                            {"webService", {{"timeoutSeconds", 3.0}, {"caFile", ca}}}})
                          .dump(),
                      "test settings");
    Analytics sink;
    ASSERT_TRUE(sink.Open(dataDir()));
    for (int i = 0; i < 1500; ++i) sink.LogEvent("game_win_level", {{"level_number", std::int64_t{i}}});
    const auto fileSize = std::filesystem::file_size(dataDir() / Analytics::kFileName);

    WebClient client;
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    ASSERT_TRUE(up.started());
    double clock = 0.0;
    bool killed = false, restarted = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (up.confirmedOffset() < fileSize && std::chrono::steady_clock::now() < until) {
        client.Poll();
        up.Step(clock);
        clock += 0.25;
        if (!killed && up.confirmedOffset() > fileSize / 4) {
            ::kill(pids[0], SIGKILL);  // one service dies mid-upload
            killed = true;
        }
        if (!restarted && up.confirmedOffset() > fileSize / 2) {
            ASSERT_TRUE(postgres.Restart()) << postgres.error();  // and the database restarts
            restarted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(up.confirmedOffset(), fileSize);
    EXPECT_TRUE(killed && restarted);

    // Every event of the file once, read back through nginx (which keeps /admin to loopback).
    httplib::Client admin(http);
    admin.set_read_timeout(20);
    auto r = admin.Get("/admin/analytics.jsonl");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    std::map<std::int64_t, int> seen;
    std::size_t pos = 0;
    while (pos < r->body.size()) {
        const auto nl = r->body.find('\n', pos);
        const Json e = Json::parse(r->body.substr(pos, nl - pos));
        EXPECT_EQ(e["stream"], up.stream());
        ++seen[e["seq"].get<std::int64_t>()];
        pos = nl + 1;
    }
    EXPECT_EQ(seen.size(), 1500u);
    for (const auto& [seq, n] : seen) EXPECT_EQ(n, 1) << seq;

    // The feedback page answers through the same front, over TLS.
    httplib::Client front(https);
    front.set_ca_cert_path(ca.c_str());
    front.enable_server_certificate_verification(true);
    auto page = front.Get("/index.php/fb?id=com.brickvolley.game&dev=d&ver=1&star=-1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    // The per-peer limits hold once for the whole cluster: a peer's burst is
    // taken, then 429 with Retry-After, wherever nginx would have sent the
    // request; another peer is not held back by it.
    const int httpPort = std::stoi(http.substr(http.rfind(':') + 1));
    struct Case {
        const char* name;
        std::function<std::string(int)> request;  // the i-th request of the flood
        int burst;
        double perSecond;
        const char* contentType;
    };
    const std::vector<Case> limits = {
        {"analytics batches",
         [](int i) {
             const std::string body = Json({{"stream", "floodstream" + std::to_string(i)},
                                            {"events", Json::array({{{"seq", 0}, {"t", "2026-12-31 01:00:00"},
                                                                     {"event", "game_start"}, {"params", Json::object()}}})}})
                                          .dump();
             return "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
         },
         20, 2.0, "application/json"},
        {"feedback pages and messages",
         [](int i) {
             if (i % 2) return std::string("GET /index.php/fb?id=com.brickvolley.game&dev=d&ver=1&star=-1 HTTP/1.1\r\n"
                                           "Host: x\r\nConnection: close\r\n\r\n");
             const std::string body = "id=com.brickvolley.game&dev=d&ver=1&star=4&message=m" + std::to_string(i);
             return "POST /index.php/fb HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
         },
         10, 1.0, "text/html"},
    };
    int peer = 30;
    for (const auto& c : limits) {
        const int flooder = ++peer, other = ++peer;
        int admitted = 0, limited = 0;
        const auto floodStart = std::chrono::steady_clock::now();
        for (int i = 0; i < 2 * c.burst + 6; ++i) {
            const std::string answer = AskFrom(flooder, httpPort, c.request(i));
            ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << c.name << ": " << answer;
            const int status = std::stoi(answer.substr(9, 3));
            if (status == 200) {
                ++admitted;
                continue;
            }
            ASSERT_EQ(status, 429) << c.name << ": " << answer.substr(0, 300);
            ++limited;
            EXPECT_NE(answer.find("\r\nRetry-After: 1\r\n"), std::string::npos) << c.name << ": " << answer;
            EXPECT_NE(answer.find("Content-Type: " + std::string(c.contentType)), std::string::npos) << c.name;
        }
        // The burst, and what the rate gave back while the flood lasted; two
        // processes each holding their own limit would take twice the burst.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
        EXPECT_GE(admitted, c.burst) << c.name;
        EXPECT_LE(admitted, c.burst + 1 + static_cast<int>(c.perSecond * seconds)) << c.name << " in " << seconds << " s";
        EXPECT_GT(limited, 0) << c.name;
        const std::string otherAnswer = AskFrom(other, httpPort, c.request(1000));
        EXPECT_EQ(otherAnswer.rfind("HTTP/1.1 200 ", 0), 0u) << c.name << ": " << otherAnswer.substr(0, 200);
    }

    // Stop takes down what start began, and only that.
    EXPECT_NE(RunScript("stop --dir " + Quote(clusterDir.path().string())).find("stopped"), std::string::npos);
    started = false;
    for (pid_t pid : pids) EXPECT_FALSE(Alive(pid)) << pid;
}

}  // namespace
}  // namespace bv
