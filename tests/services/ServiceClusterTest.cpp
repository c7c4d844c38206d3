// The game's analytics upload against the scaled-out service: nginx in front
// (TLS), two service processes, one PostgreSQL, all started by
// scripts/service-cluster.sh in a temporary folder. One service is killed with
// SIGKILL and the database restarted mid-upload; every event is stored once.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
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

    const std::string out = RunScript("start --processes 2 --dir " + Quote(clusterDir.path().string()) + " --postgres " +
                                Quote(postgres.Connection("bv")) + " --exe " + Quote(BV_SERVICE_EXE_PATH));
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

    // Stop takes down what start began, and only that.
    EXPECT_NE(RunScript("stop --dir " + Quote(clusterDir.path().string())).find("stopped"), std::string::npos);
    started = false;
    for (pid_t pid : pids) EXPECT_FALSE(Alive(pid)) << pid;
}

}  // namespace
}  // namespace bv
