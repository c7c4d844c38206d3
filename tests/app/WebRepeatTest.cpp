// A headless run talking to web services replays the same for a seed, however
// long the services take: every answer reaches the game at a fixed frame.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/net/LocalServer.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/AppProcess.h"
#include "support/SpriteFile.h"
#include "support/TempDataDir.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

// The services, each answer after a random wait of up to 300 ms of wall time.
class SlowServices {
public:
    // The handlers are lambdas holding this, so the object must stay at one address while the
    // server runs. The certificate pair makes it speak HTTPS, which is why RunGame hands the game
    // the matching caFile.
    SlowServices()
        : server_([this](httplib::Server& s) { Routes(s); }, test::Certificates().serverCert.string(),
                  test::Certificates().serverKey.string()) {}
    bool running() const { return server_.running(); }
    std::string host() const { return server_.HostAndPort(); }

private:
    void Wait() {
        int ms = 0;
        {
            // Handlers can run on several server threads at once and the generator is not
            // thread-safe, so the draw is locked. The lock ends before the sleep; otherwise the
            // waits would queue up instead of overlapping.
            std::lock_guard lock(mutex_);
            ms = std::uniform_int_distribution<int>(0, 300)(random_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void Routes(httplib::Server& s) {
        s.Get("/index.php/info", [this](const httplib::Request&, httplib::Response& res) {
            Wait();
            res.set_content(R"({"d": {"upd_ver": "1.0.6", "upd_logs": ["Faster"], "upd_url": "https://x/"}})",
                            "application/json");
        });
        s.Post("/product/index.php/Global_advertise/get_android_ad", [this](const httplib::Request&, httplib::Response& res) {
            Wait();
            // Built per request, when the port is known. Both adverts name this one picture, which
            // the game can ask for only after this answer has arrived.
            const std::string pic = "https://" + host() + "/pictures/p.png";
            res.set_content(R"({"smart_more_app": {"big_ad": {"url": "market://details?id=a", "image": ")" + pic +
                                R"("}, "small_ad": [{"url": "market://details?id=b", "image": ")" + pic + R"("}]}})",
                            "application/json");
        });
        s.Get("/pictures/p.png", [this](const httplib::Request&, httplib::Response& res) {
            Wait();
            res.set_content(test::SpriteFile("Skin/Panda.png"), "image/png");
        });
        s.Get("/remote-settings", [this](const httplib::Request&, httplib::Response& res) {
            Wait();
            res.set_content(R"({"display_banner_ads": false})", "application/json");
        });
    }

    test::LocalServer server_;
    std::mutex mutex_;
    // Seeded differently for each test process, so the waits vary while the game's own seed stays
    // fixed.
    std::mt19937 random_{std::random_device{}()};
};

// Plays one game in a new data folder and returns the "services" part of its state dump, or a null
// value when the output is not a JSON object, which the caller's is_object check catches.
nlohmann::json RunGame(const std::string& host) {
    test::TempDataDir dir;
    std::ofstream(dir / "settings.json") << R"({"webService": {"host": ")" + host + R"(", "caFile": ")" +
                                                test::Certificates().caCert.string() + R"("},
        "moreApps": {"host": ")" + host + R"("},
        "remoteSettings": {"address": "https://)" + host + R"(/remote-settings"}})";
    // A returning player: a fresh install's first launch opens level 1, not the home screen.
    PlayerPrefs::Instance().Open(dir.path());
    PlayerPrefs::Instance().SetInt("b", 1);
    // The prefs object is shared by all calls in this process, so it is closed before the game
    // opens the same folder and before the next call opens another.
    PlayerPrefs::Instance().Close();
    const test::ProcessResult r = test::RunApp("--headless --frames 240 --seed 5 "
                                               "--dump-state --data-dir " + dir.path().string());
    EXPECT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    return j.is_object() ? j["services"] : nlohmann::json{};
}

TEST(WebRepeat, AnswersReachAHeadlessRunAtTheSameFramesWhateverTheWait) {
    ASSERT_TRUE(test::Certificates().ok);
    SlowServices services;
    ASSERT_TRUE(services.running());
    const nlohmann::json first = RunGame(services.host());
    ASSERT_TRUE(first.is_object()) << first;
    std::set<std::string> answered;
    for (const auto& d : first["web"]) {
        EXPECT_TRUE(d["ok"].get<bool>()) << d;
        // Cuts scheme, host and port, leaving the path: with a 15-character host, the first 23
        // characters go. A shorter address would make substr throw.
        answered.insert(d["address"].get<std::string>().substr(("https://" + services.host()).size()));
    }
    // A set ignores order and repeats, so a picture fetched twice still counts once.
    EXPECT_EQ(answered, (std::set<std::string>{"/index.php/info", "/product/index.php/Global_advertise/get_android_ad",
                                               "/pictures/p.png", "/remote-settings"}));
    EXPECT_TRUE(first["updatePanel"].get<bool>());
    EXPECT_TRUE(first["moreAppLoaded"].get<bool>());
    // Runs 2 and 3 use the same server as the first, since its port is part of the addresses being
    // compared.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(RunGame(services.host()), first) << "run " << run + 2;
}

}  // namespace
}  // namespace bv
