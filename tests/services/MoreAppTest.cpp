// The cross-promotion loader, its panel and tiles, through the real screens,
// against an https server on 127.0.0.1 that answers the form and serves the
// pictures.
#include "services/MoreAppController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "screens/BackDeviceGame.h"
#include "screens/BackDeviceStart.h"
#include "screens/ScreensFixture.h"
#include "services/AdsItem.h"
#include "services/RemoteSettingsHandler.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

using namespace std::chrono_literals;

// A file that can't be opened gives an empty string rather than an error, so SetUp checks the size
// of what it read. Binary mode keeps the PNG bytes unchanged where text mode would translate line
// ends.
std::string ReadAsset(const std::string& path) {
    std::ifstream in(std::string(BV_DEFAULT_ASSETS_DIR) + "/sprites/" + path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two sides share this fixture: the test body, which steps frames, and the server's handlers,
// which run on other threads. The mutex covers the answer and form text, and the counters and the
// hold flag are atomic so the test can poll or change them while a request is being served.
class MoreAppTest : public test::ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        ASSERT_TRUE(test::Certificates().ok);
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(Settings::Instance().Load(Settings::DefaultPath()));
        // The overlay goes on after the default file is loaded, so its host and CA file replace
        // the defaults. It must be in place before a test opens the home screen, since that is
        // what sends the request.
        ASSERT_TRUE(Settings::Instance().OverlayText(
            R"({"moreApps": {"host": ")" + server.HostAndPort() + R"("}, "webService": {"caFile": ")" +
                test::Certificates().caCert.string() + R"("}})",
            "test"));
        // Store links are recorded in opened instead of reaching the device. The handler captures
        // this fixture, so TearDown has to put the previous one back.
        previousOpen = Device::SetOpenHandler([this](std::string_view a) {
            opened.emplace_back(a);
            return true;
        });
        pictures["big.png"] = ReadAsset("tutorial/page1.png");
        pictures["s1.png"] = ReadAsset("Skin/Panda.png");
        pictures["s2.png"] = ReadAsset("Skin/Bear.png");
        pictures["s3.png"] = ReadAsset("Skin/Shield.png");
        pictures["f.png"] = ReadAsset("Skin/Football.png");
        // The first 300 bytes keep the start of a real PNG but not the rest. The size check below
        // proves that something was really cut off.
        pictures["broken.png"] = pictures["s1.png"].substr(0, 300);
        ASSERT_FALSE(pictures["big.png"].empty());
        ASSERT_GT(pictures["s1.png"].size(), 300u);
    }
    void TearDown() override {
        // Releases a handler that is still waiting, for example when a failed assertion ended the
        // test early. Otherwise it could go on sleeping for up to 5 s.
        holdAnswer = false;
        Device::SetOpenHandler(std::move(previousOpen));
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }
    std::string Pic(const std::string& name) const { return server.Url("/pictures/" + name); }
    // Builds a well-formed answer with one big ad, three small ads and the featured list passed
    // in. Passing "[]" gives an answer with no featured app. The star rating is sent as the string
    // "4", so the loader's conversion to a number is exercised too.
    std::string FullAnswer(const std::string& featured = R"([{"appUrl": "market://details?id=f", "title": "F",
                           "thumbnailUrl": "PIC_F", "star": "4"}])") const {
        std::string a = R"({"number_level_passed_to_rate": {"rate_condition": 5},
          "smart_more_app": {"big_ad": {"url": "market://details?id=big", "image": "PIC_BIG"},
            "small_ad": [{"url": "market://details?id=s1", "image": "PIC_S1"},
                         {"url": "market://details?id=s2", "image": "PIC_S2"},
                         {"url": "market://details?id=s3", "image": "PIC_S3"}]},
          "more_app": FEATURED})";
        // Searches from the start again after each replacement, so a value that contained its own
        // key would loop for ever. The picture addresses end in lower-case names such as s1.png,
        // which don't match PIC_S1.
        auto put = [&a](const std::string& key, const std::string& value) {
            for (auto at = a.find(key); at != std::string::npos; at = a.find(key)) a.replace(at, key.size(), value);
        };
        // FEATURED has to be filled in before PIC_F, because the PIC_F placeholder arrives inside
        // the featured text.
        put("FEATURED", featured);
        put("PIC_BIG", Pic("big.png"));
        put("PIC_S1", Pic("s1.png"));
        put("PIC_S2", Pic("s2.png"));
        put("PIC_S3", Pic("s3.png"));
        put("PIC_F", Pic("f.png"));
        return a;
    }
    // The POST handler reads the answer on a server thread, hence the lock. Call this before
    // opening the home screen, or the request may be served with the previous text.
    void Answer(std::string body) {
        std::lock_guard lock(mutex);
        answer = std::move(body);
    }
    // Launch, home screen, and frames until the answer and then every picture are in.
    void Launch() {
        OpenHome();
        ASSERT_NE(MoreAppController::instance, nullptr);
        AwaitAnswer();
        // Steps past the delay before waiting on pending(). Until the delay is over no picture has
        // been requested, so pending() would already be 0 and the wait would end at once.
        StepSeconds(MoreAppController::kPictureDelay + 0.1f);
        test::PumpUntil([this] { Step(); }, [] { return WebClient::Instance().pending() == 0; }, 600, 5s);
    }
    // Tiles look for their pictures while the panel is up: one frame to take
    // them, one to hide the spinners.
    void ShowPanel() {
        // Showing does nothing until an answer has been loaded, so call Launch or AwaitAnswer
        // first.
        MoreAppController::ShowSmartMoreApp();
        Step(3);
    }
    // Both conditions are needed. Before the request goes out pending() is 0 as well, which posts
    // rules out; and posts rises inside the handler, before the client has received the response,
    // which pending() covers.
    void AwaitAnswer() {
        test::PumpUntil([this] { Step(); }, [&] { return posts.load() > 0 && WebClient::Instance().pending() == 0; },
                        600, 5s);
    }
    // Reads the stored records afresh on each call and keeps their order, so back() is the latest
    // event.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        for (const auto& r : Analytics::ReadAll(dataDir())) names.push_back(r.event);
        return names;
    }
    // Inactive objects are searched too, so a tile can be found while its panel is hidden. The
    // result is null if the object or its AdsItem is absent.
    static AdsItem* Tile(int index) {
        GameObject* go = GameObject::FindIncludingInactive("MoreAppTile" + std::to_string(index));
        return go ? go->GetComponent<AdsItem>() : nullptr;
    }
    void Routes(httplib::Server& s) {
        // The hold loop runs before the lock is taken, so a held request doesn't block a test that
        // calls Answer meanwhile. 5000 sleeps of 1 ms give the limit of about 5 s.
        s.Post(std::string(MoreAppController::kPath), [this](const httplib::Request& req, httplib::Response& res) {
            // A test may hold the answer back (for 5 s at most) to act before it comes.
            for (int i = 0; holdAnswer.load() && i < 5000; ++i) std::this_thread::sleep_for(1ms);
            std::lock_guard lock(mutex);
            // Content type and body are joined with a bar so that one comparison checks both. The
            // form is stored before posts is raised, so a test that has seen posts above 0 finds
            // it filled in.
            form = req.get_header_value("Content-Type") + "|" + req.body;
            ++posts;
            res.set_content(answer, "application/json");
        });
        // The captured group is the file name: /pictures/s1.png looks up "s1.png". Requests for
        // unknown names are counted as well, then answered with 404.
        s.Get(R"(/pictures/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++pictureGets;
            std::lock_guard lock(mutex);
            const auto it = pictures.find(req.matches[1]);
            if (it == pictures.end()) {
                res.status = 404;
                return;
            }
            // The cut picture is also sent as image/png with a normal status, so the client can
            // refuse it on its content alone.
            res.set_content(it->second, "image/png");
        });
    }

    test::LocalServer server{[this](httplib::Server& s) { Routes(s); }, test::Certificates().serverCert.string(),
                             test::Certificates().serverKey.string()};
    std::mutex mutex;
    std::string answer;
    std::string form;
    std::map<std::string, std::string> pictures;
    std::atomic<int> posts{0};
    std::atomic<int> pictureGets{0};
    std::atomic<bool> holdAnswer{false};
    std::vector<std::string> opened;
    Device::OpenHandler previousOpen;
};

TEST_F(MoreAppTest, TheFormGoesOutAndEveryTileTakesItsPicture) {
    Answer(FullAnswer());
    Launch();
    ShowPanel();
    MoreAppController* c = MoreAppController::instance;
    EXPECT_EQ(form, "application/x-www-form-urlencoded|appId=com.brickvolley.game");
    ASSERT_TRUE(c->isLoaded);
    ASSERT_EQ(c->adsinfo.smart_more_app.small_ad.size(), 3u);
    // Indexed by tile: 0 is the big ad, 1 and 2 are small ads, and 3 is the featured app. The
    // third small ad, s3, has no tile.
    const char* stores[] = {"market://details?id=big", "market://details?id=s1", "market://details?id=s2",
                            "market://details?id=f"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        AdsItem* tile = Tile(i);
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->isLoaded);
        EXPECT_TRUE(tile->isdone);
        EXPECT_EQ(tile->AppStoreUrl, stores[i]) << "tiles 1 and 2 use the first two small ads";
        ASSERT_NE(tile->AppImage->sprite, nullptr);
        EXPECT_FALSE(tile->Loading->activeSelf());
        EXPECT_TRUE(tile->download->activeSelf());
        EXPECT_FLOAT_EQ(tile->AppImage->sprite->pivot().x, 0.5f);
        EXPECT_FLOAT_EQ(tile->AppImage->sprite->pivot().y, 0.5f);
    }
    EXPECT_EQ(Tile(1)->AppImage->sprite->width(), 64);
    EXPECT_NE(c->adsinfo.smart_more_app.small_ad[2].sprite, nullptr) << "the third is downloaded too";
    EXPECT_EQ(c->adsinfo.more_app->stars, 4);
    EXPECT_EQ(c->adsinfo.number_level_passed_to_rate->rate_condition, 5);
}

// The steps straddle the half-second delay: at 0.4 s nothing may have been requested, and at 0.4 +
// 0.2 = 0.6 s the downloads must have begun. AwaitAnswer ends with nothing pending, so a request
// seen at 0.4 s would be a picture.
TEST_F(MoreAppTest, PicturesAreAskedForHalfASecondAfterTheAnswer) {
    Answer(FullAnswer());
    OpenHome();
    ASSERT_NE(MoreAppController::instance, nullptr);
    AwaitAnswer();
    ASSERT_TRUE(MoreAppController::instance->isLoaded);
    StepSeconds(0.4f);
    EXPECT_EQ(WebClient::Instance().pending(), 0u) << "no picture asked for before half a second has passed";
    EXPECT_EQ(pictureGets.load(), 0);
    StepSeconds(0.2f);
    test::PumpUntil([this] { Step(); }, [] { return WebClient::Instance().pending() == 0; }, 600, 5s);
    EXPECT_GE(pictureGets.load(), 4) << "every tile's picture by 0.6 s";
}

TEST_F(MoreAppTest, ShowBeforeTheAnswerDoesNothingTapsSendTwoEvents) {
    Answer(FullAnswer());
    // Held back until the show has been tried: on a slow machine the answer
    // and its pictures could otherwise be in before the home screen is up.
    holdAnswer = true;
    OpenHome();
    MoreAppController::ShowSmartMoreApp();
    EXPECT_FALSE(Active("SmartMoreApp"));
    EXPECT_FALSE(MoreAppController::isShowing);
    const std::vector<std::string> before = Events();
    EXPECT_EQ(std::count(before.begin(), before.end(), "show_more_app"), 0);
    holdAnswer = false;
    // The same waits as in Launch, written out here because the home screen is already open and
    // must not be opened again.
    AwaitAnswer();
    StepSeconds(MoreAppController::kPictureDelay + 0.1f);
    test::PumpUntil([this] { Step(); }, [] { return WebClient::Instance().pending() == 0; }, 600, 5s);
    ShowPanel();
    EXPECT_TRUE(Active("SmartMoreApp"));
    EXPECT_TRUE(MoreAppController::isShowing);

    Press("MoreAppImage1");
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=s1"}));
    const auto records = Analytics::ReadAll(dataDir());
    ASSERT_GE(records.size(), 3u);
    // One tap sends the same event name twice, first without parameters and then with the store
    // link, so the last two records are compared in that order.
    const auto& plain = records[records.size() - 2];
    const auto& linked = records[records.size() - 1];
    EXPECT_EQ(plain.event, "click_more_app");
    EXPECT_TRUE(plain.params.empty());
    EXPECT_EQ(linked.event, "click_more_app");
    ASSERT_EQ(linked.params.count("app_link"), 1u);
    EXPECT_EQ(std::get<std::string>(linked.params.at("app_link")), "market://details?id=s1");

    Press("ButtonCloseMoreApp");
    EXPECT_FALSE(Active("SmartMoreApp"));
    EXPECT_FALSE(MoreAppController::isShowing);
    EXPECT_EQ(Events().back(), "close_more_app");
}

TEST_F(MoreAppTest, MissingOrBrokenPicturesKeepTheirSpinners) {
    // No featured app at all, and a small ad whose picture is cut short.
    std::string a = FullAnswer("[]");
    // The picture's address serves as the search text, so this changes the second small ad, which
    // is tile 2. Tile 1 keeps a good picture and shows that one bad download doesn't spoil its
    // neighbour.
    a.replace(a.find(Pic("s2.png")), Pic("s2.png").size(), Pic("broken.png"));
    Answer(a);
    // Capture starts before Launch because the refusal is logged while the pictures are being
    // downloaded.
    LogCapture log;
    Launch();
    ShowPanel();
    MoreAppController* c = MoreAppController::instance;
    ASSERT_TRUE(c->isLoaded);
    EXPECT_FALSE(c->adsinfo.more_app.has_value());
    EXPECT_TRUE(Tile(0)->isLoaded);
    EXPECT_TRUE(Tile(1)->isLoaded);
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Tile(i)->isLoaded);
        EXPECT_TRUE(Tile(i)->Loading->activeSelf());
        EXPECT_FALSE(Tile(i)->download->activeSelf());
    }
    EXPECT_TRUE(log.Contains("broken.png refused")) << log.Text();
    // A tap on a tile that never loaded opens nothing and sends nothing.
    const auto before = Events().size();
    // Calls the click handler directly, so the check rests on the tile's own test for being loaded
    // and not on whether the button can be pressed.
    Tile(3)->ImageClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Events().size(), before);
}

TEST_F(MoreAppTest, AnswersOfTheWrongShapeLeaveItUnloaded) {
    // In turn: an array at the top level, an object where more_app should be a list, a number
    // where small_ad should be a list, and text that isn't JSON.
    for (const char* bad : {"[]", R"({"more_app": {}})", R"({"smart_more_app": {"small_ad": 3}})", "<html>"}) {
        SCOPED_TRACE(bad);
        // Each case gets a fresh set of screens and settings. The loop tears down first because
        // gtest has already run SetUp, and the last SetUp here is matched by gtest's own TearDown.
        TearDown();
        SetUp();
        Answer(bad);
        LogCapture log;
        Launch();
        EXPECT_FALSE(MoreAppController::instance->isLoaded);
        EXPECT_TRUE(log.Contains("Load moreapp failed")) << log.Text();
        MoreAppController::ShowSmartMoreApp();
        EXPECT_FALSE(MoreAppController::isShowing);
    }
}

TEST_F(MoreAppTest, ThePlayScreenOpensItTwoSecondsInWithNoLevelChosen) {
    Answer(FullAnswer());
    Launch();
    struct Case {
        const char* name;
        bool displayHomeAds;
        int level;  // 0: no level chosen
        bool shown;
    };
    for (const Case& c : {Case{"allowed", true, 0, true}, Case{"switched off", false, 0, false},
                          Case{"a level chosen", true, 3, false}}) {
        SCOPED_TRACE(c.name);
        // Closes whatever the previous case left open, so isShowing starts out false and the check
        // at 1.8 s means something.
        MoreAppController::HideSmartMoreApp();
        PlayGameControll* play = OpenPlay(c.level);
        ASSERT_NE(play, nullptr);
        ASSERT_NE(RemoteSettingsHandler::remoteSettingsHandler, nullptr);
        // Set after the play screen has opened but before the two seconds are up, which shows that
        // the switch is read when the panel is due.
        RemoteSettingsHandler::remoteSettingsHandler->display_home_ads = c.displayHomeAds;
        // 1.8 s is just short of the two-second mark, and 1.8 + 0.4 = 2.2 s is just past it.
        StepSeconds(1.8f);
        EXPECT_FALSE(MoreAppController::isShowing);
        StepSeconds(0.4f);
        EXPECT_EQ(MoreAppController::isShowing, c.shown);
        EXPECT_EQ(Active("SmartMoreApp"), c.shown);
        EXPECT_EQ(BackDeviceGame::status, c.shown ? 1 : 0);
        if (!c.shown) continue;
        Back();  // status 1: the back key closes the panel
        EXPECT_FALSE(Active("SmartMoreApp"));
        EXPECT_EQ(BackDeviceGame::status, 0);
        EXPECT_EQ(Events().back(), "close_more_app");
        Back();  // status 0 again: the pause button
        EXPECT_EQ(BackDeviceGame::status, 2);
    }
}

TEST_F(MoreAppTest, TheHomeBackKeyClosesItAtStatusTwo) {
    Answer(FullAnswer());
    Launch();
    MoreAppController::ShowSmartMoreApp();
    // The panel was shown by a direct call, so the test sets the status itself to make the back
    // key take the branch that closes the panel.
    BackDeviceStart::status = 2;
    Back();
    EXPECT_FALSE(Active("SmartMoreApp"));
    EXPECT_EQ(BackDeviceStart::status, 0);
    EXPECT_EQ(Events().back(), "close_more_app");
}

}  // namespace
}  // namespace bv
