// The game against its real web service (brickvolley-service on 127.0.0.1,
// SQLite, its own authority named in the game's settings): the update check,
// the feedback page and the cross-promotion list end to end.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Sprite.h"
#include "platform/services/Analytics.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "platform/ui/Image.h"
#include "scenes/SceneIndex.h"
#include "screens/ScreensFixture.h"
#include "services/AdsItem.h"
#include "services/MoreAppController.h"
#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Runs the game's home screen against a live service process and checks what the player sees, what
// the browser would open and what the service records. StartService comes first, because it
// launches the process and puts its address and authority into the settings. Home, or OpenHome
// with Settle, then opens the screen and runs frames until the web client is idle. Tests read
// results from the widgets, the delivery record, the admin page and `opened`.
class ServiceEndToEnd : public test::ScreensFixture {
protected:
    void TearDown() override {
        Device::SetOpenHandler(std::move(previousOpen));
        service.Stop();
        // The settings are one instance for the whole process, so the overlay naming this test's
        // service has to go before the next test.
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }
    // Starts the service with `config` as its service.json and points the game at it.
    void StartService(const Json& config = Json::object()) {
        // The stream is a temporary that closes at the end of this statement, so service.json is
        // completely written before Start launches the process.
        std::ofstream(serviceDir / "service.json") << config.dump(2);
        ASSERT_TRUE(service.Start(serviceDir.path())) << service.readyLine();
        const std::string host = service.httpsBase().substr(8);
        ASSERT_TRUE(Settings::Instance().Load(Settings::DefaultPath()));
        // The overlay goes on after the load, so its host and authority take precedence over the
        // default file's values.
        ASSERT_TRUE(Settings::Instance().OverlayText(
            Json{{"webService", {{"host", host}, {"caFile", service.caFile().string()}}},
                 {"moreApps", {{"host", host}}}}
                .dump(),
            "test"));
        // Addresses are recorded instead of opening a browser, and returning true tells the caller
        // that the opening worked.
        previousOpen = Device::SetOpenHandler([this](std::string_view a) {
            opened.emplace_back(a);
            return true;
        });
    }
    // Runs frames until the web client has nothing open (at most 5 s).
    void Settle() {
        // Without these frames a request not yet started would look like an idle client, and the
        // wait would end at once. The two frames after the wait let the screens act on the last
        // answer.
        Step(2);
        test::PumpUntil([this] { Step(); }, [] { return WebClient::Instance().pending() == 0; }, 2000, 5s);
        Step(2);
    }
    void Home() {
        // Only the first visit in a test goes through OpenHome. Later visits reload the home
        // scene, which gives the update check another chance to run.
        if (SceneManager::activeSceneIndex() < 0 || SceneManager::activeSceneIndex() == scenes::kLaunch)
            OpenHome();
        else
            SceneManager::LoadScene(scenes::kHome);
        Settle();
    }
    // How many update checks reached the game so far in this test (the
    // client's record is shared by the tests of one process and keeps 64).
    int UpdateAnswers() {
        // Deliveries up to `seen` were counted by an earlier call. The first call also counts
        // those left by previous tests, so callers take a starting value and compare differences
        // from it.
        for (const auto& d : WebClient::Instance().recentDeliveries()) {
            if (d.seq <= seen) continue;
            seen = d.seq;
            if (d.address.ends_with("/index.php/info") && d.ok) ++updateAnswers;
        }
        return updateAnswers;
    }
    std::uint64_t seen = 0;
    int updateAnswers = 0;
    // Fetches the admin page, verifying the service against its own authority. A failed request or
    // a status other than 200 gives an empty string, in which no expected row can be found.
    std::string Admin() {
        httplib::Client client(service.httpsBase());
        client.set_ca_cert_path(service.caFile().c_str());
        client.enable_server_certificate_verification(true);
        auto r = client.Get("/admin");
        return r && r->status == 200 ? r->body : "";
    }

    // Declared ahead of `service` and therefore destroyed after it, so the directory outlives the
    // process object that uses it.
    test::TempDataDir serviceDir;
    test::ServiceProcess service;
    std::vector<std::string> opened;
    Device::OpenHandler previousOpen;
};

TEST_F(ServiceEndToEnd, ANewerVersionIsOfferedAndChecksWaitFourHours) {
    StartService({{"update", {{"version", "1.0.6"}, {"notes", {"Faster volleys", "New skins"}}}}});
    const int before = UpdateAnswers();
    Home();
    ASSERT_EQ(UpdateAnswers(), before + 1);
    ASSERT_TRUE(Active("panelUpdate"));
    EXPECT_EQ(TextOf("textUpdateTitle"), "New version 1.0.6");
    // Each note is followed by a line break, the last one included.
    EXPECT_EQ(TextOf("textUpdateMessage"), "Faster volleys\nNew skins\n");
    Press("ButtonCloseUpdate");
    EXPECT_FALSE(Active("panelUpdate"));

    // The clock is moved by hand, so no real time passes. The second jump makes 3 + 2 = 5 hours
    // since the first check. Had the refused visit restarted the wait, only 2 hours would count
    // and the final check would not go out.
    Clock::Advance(3h);
    Home();
    EXPECT_EQ(UpdateAnswers(), before + 1) << "3 hours later: not asked";
    EXPECT_FALSE(Active("panelUpdate"));
    Clock::Advance(2h);
    Home();
    EXPECT_EQ(UpdateAnswers(), before + 2) << "5 hours after the first: asked again";
    EXPECT_TRUE(Active("panelUpdate"));
}

TEST_F(ServiceEndToEnd, AnOlderOrEqualVersionIsNotOffered) {
    for (const char* version : {"1.0.4", "1.1"}) {  // 1.1 reads as 11, below 105
        SCOPED_TRACE(version);
        service.Stop();
        StartService({{"update", {{"version", version}}}});
        // The time stored by the first pass would otherwise hold back the second pass's check,
        // since the clock has not moved four hours.
        PlayerPrefs::Instance().DeleteKey("oldGetAppUpMsgTime");
        const int before = UpdateAnswers();
        Home();
        EXPECT_EQ(UpdateAnswers(), before + 1);
        EXPECT_FALSE(Active("panelUpdate"));
        // The time of the check is stored even when nothing is offered.
        EXPECT_EQ(PlayerPrefs::Instance().GetString("oldGetAppUpMsgTime"), Clock::NowText());
    }
}

TEST_F(ServiceEndToEnd, FeedbackWithNoStarReachesTheService) {
    StartService();
    Home();
    // The update offer comes up over the home screen: the player closes it first.
    if (Active("panelUpdate")) Press("ButtonCloseUpdate");
    ASSERT_FALSE(Active("panelUpdate"));
    Press("ButtonFeedback");
    ASSERT_EQ(opened.size(), 1u);
    // This refers into `opened`, so it holds only while no further address is recorded.
    const std::string& address = opened[0];
    EXPECT_TRUE(address.ends_with("&star=-1")) << address;
    // What the browser does with it.
    std::optional<WebResponse> page;
    WebClient::Instance().Get(address, [&page](const WebResponse& r) { page = r; });
    test::PumpUntil([this] { Step(); }, [&] { return page.has_value(); }, 2000, 5s);
    ASSERT_TRUE(page && page->ok()) << (page ? page->message : "no answer");
    EXPECT_NE(page->body.find("<form"), std::string::npos);
    const std::string dev = PlayerPrefs::Instance().GetString("GDEV_ID");
    // Matching the device id together with 105 and -1 ties the row to this game's own feedback
    // visit.
    EXPECT_NE(Admin().find("<td>" + dev + "</td><td>105</td><td>-1</td>"), std::string::npos) << Admin();
}

TEST_F(ServiceEndToEnd, TheCrossPromotionListFillsItsTilesAndTapsAreCounted) {
    StartService();  // the service's own list: a banner, three small ads, one featured app
    // Held until the first show was tried, however long the home screen takes to open.
    service.Pause();
    // OpenHome is used here because Home would also settle, waiting for answers that the paused
    // service cannot give.
    OpenHome();
    MoreAppController::ShowSmartMoreApp();
    EXPECT_FALSE(MoreAppController::isShowing) << "shown before the answer: nothing";
    service.Resume();
    Settle();
    // The pictures are due only after this delay, so a second Settle is needed to wait for their
    // downloads.
    StepSeconds(MoreAppController::kPictureDelay + 0.1f);
    Settle();
    MoreAppController* c = MoreAppController::instance;
    ASSERT_TRUE(c && c->isLoaded);
    ASSERT_EQ(c->adsinfo.smart_more_app.small_ad.size(), 3u);
    ASSERT_TRUE(c->adsinfo.more_app.has_value());
    EXPECT_EQ(c->adsinfo.more_app->stars, 4);
    ASSERT_TRUE(c->adsinfo.number_level_passed_to_rate.has_value());
    EXPECT_EQ(c->adsinfo.number_level_passed_to_rate->rate_condition, 10);
    MoreAppController::ShowSmartMoreApp();
    Step(3);
    ASSERT_TRUE(MoreAppController::isShowing);
    // Width and height by tile: the banner, two small ads, then the featured app. The differing
    // sizes show that each kind of picture reached its own tile.
    const int sizes[][2] = {{720, 360}, {320, 320}, {320, 320}, {192, 192}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* tile = GameObject::FindIncludingInactive("MoreAppTile" + std::to_string(i))->GetComponent<AdsItem>();
        ASSERT_TRUE(tile->isLoaded);
        EXPECT_FALSE(tile->Loading->activeSelf());
        ASSERT_NE(tile->AppImage->sprite, nullptr);
        EXPECT_EQ(tile->AppImage->sprite->width(), sizes[i][0]);
        EXPECT_EQ(tile->AppImage->sprite->height(), sizes[i][1]);
    }
    // Tile 0 is the banner, so tile 2 shows the small ad at index 1.
    const std::string expectedStore = c->adsinfo.smart_more_app.small_ad[1].storeUrl;
    Press("MoreAppImage2");
    EXPECT_EQ(opened, (std::vector<std::string>{expectedStore}));
    const auto records = Analytics::ReadAll(dataDir());
    // Guards the `size() - 2` below, which is unsigned and would wrap around with fewer than two
    // records. One tap leaves two events, first without parameters and then with the store link.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2].event, "click_more_app");
    EXPECT_TRUE(records[records.size() - 2].params.empty());
    EXPECT_EQ(records.back().event, "click_more_app");
    EXPECT_EQ(std::get<std::string>(records.back().params.at("app_link")), expectedStore);
}

TEST_F(ServiceEndToEnd, AnEmptyFeaturedListLeavesItsTileSpinning) {
    // Only the featured list is replaced by an empty one, so the banner still loads and shows that
    // the rest of the answer was used.
    StartService({{"promotion", {{"moreApps", Json::array()}}}});
    OpenHome();
    Settle();
    StepSeconds(MoreAppController::kPictureDelay + 0.1f);
    Settle();
    MoreAppController* c = MoreAppController::instance;
    ASSERT_TRUE(c && c->isLoaded);
    EXPECT_FALSE(c->adsinfo.more_app.has_value());
    MoreAppController::ShowSmartMoreApp();
    Step(3);
    auto* featured = GameObject::FindIncludingInactive("MoreAppTile3")->GetComponent<AdsItem>();
    EXPECT_FALSE(featured->isLoaded);
    EXPECT_TRUE(featured->Loading->activeSelf());
    auto* banner = GameObject::FindIncludingInactive("MoreAppTile0")->GetComponent<AdsItem>();
    EXPECT_TRUE(banner->isLoaded);
}

}  // namespace
}  // namespace bv
