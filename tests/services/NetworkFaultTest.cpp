// What the game does when its web services misbehave: one table of faults,
// each served on every address the game asks (update check, cross-promotion,
// pictures, remote settings). For each the game must keep stepping frames
// without waiting on the network, and keep what it had: the player's
// preferences, the last good remote settings, no update offer, no half-read
// promotion. The worst frame time of each case is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Device.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"
#include "screens/ScreensFixture.h"
#include "services/AdsItem.h"
#include "services/MoreAppController.h"
#include "support/SpriteFile.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

enum class Fault {
    Refused, Timeout, Drip, Status500, BadJson, WrongTypes, Huge, UntrustedCert, RedirectLoop, SchemeChange,
    BrokenPicture
};

struct FaultCase {
    const char* name;
    Fault fault;
};

const FaultCase kFaults[] = {
    {"refused", Fault::Refused},          {"timeout", Fault::Timeout},
    {"drip", Fault::Drip},                {"status 500", Fault::Status500},
    {"bad json", Fault::BadJson},         {"wrong types", Fault::WrongTypes},
    {"100 MB", Fault::Huge},              {"untrusted certificate", Fault::UntrustedCert},
    {"redirect loop", Fault::RedirectLoop}, {"redirect to http", Fault::SchemeChange},
    {"broken picture", Fault::BrokenPicture},
};

class NetworkFaultTest : public test::ScreensFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        ASSERT_TRUE(test::Certificates().ok);
        fault = GetParam().fault;
        const bool rogue = fault == Fault::UntrustedCert;
        server = std::make_unique<test::LocalServer>(
            [this](httplib::Server& s) { Routes(s); },
            (rogue ? test::Certificates().rogueCert : test::Certificates().serverCert).string(),
            (rogue ? test::Certificates().rogueKey : test::Certificates().serverKey).string());
        ASSERT_TRUE(server->running());
        plain = std::make_unique<test::LocalServer>([](httplib::Server& s) {
            s.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"display_banner_ads": true})", "application/json");
            });
        });
        const std::string host = fault == Fault::Refused ? test::DeadUrl("").substr(7) : server->HostAndPort();
        ASSERT_TRUE(Settings::Instance().Load(Settings::DefaultPath()));
        ASSERT_TRUE(Settings::Instance().OverlayText(
            R"({"webService": {"host": ")" + host + R"(", "caFile": ")" + test::Certificates().caCert.string() +
                R"(", "timeoutSeconds": 1, "maxBodyBytes": 1048576},
                "moreApps": {"host": ")" + host + R"("},
                "remoteSettings": {"address": "https://)" + host + R"(/remote-settings"}})",
            "test"));
        // What the player already has: bricks, and the operators' last good word.
        PlayerPrefs::Instance().SetInt("brick_number", 1234);
        std::ofstream(dataDir() / RemoteConfig::kCacheFileName) << R"({"display_banner_ads": false, "inters_ads_before_ratio": 30})";
        previousOpen = Device::SetOpenHandler([](std::string_view) { return true; });
    }
    void TearDown() override {
        RemoteConfig::Instance().Stop();
        Device::SetOpenHandler(std::move(previousOpen));
        server.reset();
        plain.reset();
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }

    std::string GoodMoreApp() const {
        const std::string pic = server->Url("/pictures/");
        return R"({"smart_more_app": {"big_ad": {"url": "market://details?id=a", "image": ")" + pic +
               R"(ok.png"}, "small_ad": [{"url": "market://details?id=b", "image": ")" + pic +
               R"(broken.png"}]}, "more_app": []})";
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        const std::string& path = req.path;
        switch (fault) {
            case Fault::Refused:
            case Fault::UntrustedCert:
                break;  // never reached, or refused by the client
            case Fault::Timeout:
                std::this_thread::sleep_for(3s);
                res.set_content("{}", "application/json");
                break;
            case Fault::Drip:
                res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                    if (offset > 40) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(100ms);
                    return sink.write("{", 1);
                });
                break;
            case Fault::Status500:
                res.status = 500;
                res.set_content(R"({"d": {"upd_ver": "9.9.9"}})", "application/json");
                break;
            case Fault::BadJson:
                res.set_content(R"({"d": {"upd_ver": "9.9.9", )", "application/json");
                break;
            case Fault::WrongTypes:
                // The remote-settings reader takes any object as the new answer (its keys
                // then fall back one by one), so it gets a wrong type at the top.
                if (path == "/remote-settings") {
                    res.set_content("[true]", "application/json");
                    break;
                }
                res.set_content(
                    R"({"d": [], "smart_more_app": [], "more_app": {}, "display_banner_ads": "yes", "inters_ads_before_ratio": "x"})",
                    "application/json");
                break;
            case Fault::Huge:
                res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, ' ');
                    if (offset >= 100u * 1024 * 1024) {
                        sink.done();
                        return true;
                    }
                    return sink.write(chunk.data(), chunk.size());
                });
                break;
            case Fault::RedirectLoop:
                res.set_redirect(path);
                break;
            case Fault::SchemeChange:
                res.set_redirect(plain->Url(path));
                break;
            case Fault::BrokenPicture:
                if (path == std::string(MoreAppController::kPath)) {
                    res.set_content(GoodMoreApp(), "application/json");
                } else if (path == "/pictures/ok.png") {
                    res.set_content(test::SpriteFile("Skin/Panda.png"), "image/png");
                } else if (path == "/pictures/broken.png") {
                    res.set_content(test::SpriteFile("Skin/Bear.png").substr(0, 200), "image/png");
                } else {
                    res.status = 404;
                }
                break;
        }
    }
    void Routes(httplib::Server& s) {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
        s.Get(R"(/.*)", serve);
        s.Post(R"(/.*)", serve);
    }

    Fault fault = Fault::Refused;
    std::unique_ptr<test::LocalServer> server, plain;
    Device::OpenHandler previousOpen;
};

TEST_P(NetworkFaultTest, TheGameKeepsRunningAndKeepsItsData) {
    WebClient::Instance().SetDeliveryFrames(0);  // as in a window: answers never hold a frame
    RemoteConfig::Instance().Start(dataDir(), Settings::Instance());
    ASSERT_FALSE(RemoteConfig::Instance().GetBool("display_banner_ads", true)) << "the cached answer is loaded";
    const std::string devId = PlayerPrefs::Instance().GetString("GDEV_ID");

    OpenHome();
    // Frames until every request has ended (the picture downloads start 0.5 s
    // after the answer), for at most 6 s of wall time.
    double worst = 0;
    int frames = 0;
    const auto until = SteadyClock::now() + 6s;
    while (SteadyClock::now() < until) {
        const auto t0 = SteadyClock::now();
        Step();
        worst = std::max(worst, std::chrono::duration<double>(SteadyClock::now() - t0).count());
        ++frames;
        if (frames > 60 && WebClient::Instance().pending() == 0) break;
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(WebClient::Instance().pending(), 0u) << "every request ended within its time-out";
    std::printf("[ fault    ] %-22s worst frame %6.1f ms over %d frames\n", GetParam().name, worst * 1000, frames);
    RecordProperty("worst_frame_ms", std::to_string(static_cast<int>(worst * 1000)));
    // A frame that waited for the network would take a time-out's length (1 s)
    // or the server's 3 s; a frame of the game takes a few milliseconds.
    EXPECT_LT(worst, 0.5) << "a frame waited on the network";

    // Kept: the player's bricks and id, the last good remote settings; no
    // update offer and no stored check time (nothing was read).
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("brick_number"), 1234);
    EXPECT_EQ(PlayerPrefs::Instance().GetString("GDEV_ID").size(), 32u);
    if (!devId.empty()) {
        EXPECT_EQ(PlayerPrefs::Instance().GetString("GDEV_ID"), devId);
    }
    EXPECT_FALSE(RemoteConfig::Instance().GetBool("display_banner_ads", true));
    EXPECT_EQ(RemoteConfig::Instance().GetInt("inters_ads_before_ratio", 50), 30);
    EXPECT_FALSE(Active("panelUpdate"));
    EXPECT_FALSE(PlayerPrefs::Instance().HasKey("oldGetAppUpMsgTime"));
    MoreAppController* more = MoreAppController::instance;
    ASSERT_NE(more, nullptr);
    if (fault != Fault::BrokenPicture) {
        EXPECT_FALSE(more->isLoaded);
        MoreAppController::ShowSmartMoreApp();
        EXPECT_FALSE(MoreAppController::isShowing);
        return;
    }
    // The broken picture: the answer and the good picture are in, its tile keeps the spinner.
    ASSERT_TRUE(more->isLoaded);
    MoreAppController::ShowSmartMoreApp();
    auto tile = [](int i) { return GameObject::FindIncludingInactive("MoreAppTile" + std::to_string(i))->GetComponent<AdsItem>(); };
    // The tiles take their pictures over a few frames; a loaded machine may need more of them.
    Step(3);
    for (const auto shown = SteadyClock::now() + 5s; !tile(0)->isLoaded && SteadyClock::now() < shown;) {
        Step();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(tile(0)->isLoaded);
    EXPECT_FALSE(tile(1)->isLoaded);
    EXPECT_TRUE(tile(1)->Loading->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) {
                             std::string n = i.param.name;
                             std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return n;
                         });

}  // namespace
}  // namespace bv
