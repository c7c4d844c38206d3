// The update check on the home screen, against an https server on 127.0.0.1
// whose authority the test names in the settings, as a player's set-up would.
#include "services/CheckAppUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "screens/ScreensFixture.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

using namespace std::chrono_literals;

// Each test sets the server's next reply with Answer, opens the home screen with
// OpenHomeAndSettle, and then looks at the request count, the panel and the stored check time.
class CheckAppUpTest : public test::ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        ASSERT_TRUE(test::Certificates().ok);
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(Settings::Instance().Load(Settings::DefaultPath()));
        // The overlay comes after Load so that the service host and its certificate authority
        // point at the local server while the other settings still come from the game's file.
        ASSERT_TRUE(Settings::Instance().OverlayText(
            R"({"webService": {"host": ")" + server.HostAndPort() + R"(", "caFile": ")" +
                test::Certificates().caCert.string() + R"("}})",
            "test"));
        // Addresses the game opens are recorded instead of reaching the system, and true tells the
        // caller that the opening worked. The handler captures this fixture, so TearDown puts the
        // previous one back.
        previousOpen = Device::SetOpenHandler([this](std::string_view a) {
            opened.emplace_back(a);
            return true;
        });
    }
    void TearDown() override {
        Device::SetOpenHandler(std::move(previousOpen));
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }
    void Answer(std::string body, int status = 200) {
        // The route reads these two fields on a server thread, so body and status change together
        // under the lock.
        std::lock_guard lock(mutex);
        answer = std::move(body);
        answerStatus = status;
    }
    // Opens the home screen and runs until its check has been answered (or not made).
    void OpenHomeAndSettle() {
        // The counter runs on through the whole test, so only a rise above this value shows that
        // this opening made a request.
        const int before = requests.load();
        if (SceneManager::activeSceneIndex() == scenes::kHome || SceneManager::activeSceneIndex() == scenes::kPlay) {
            SceneManager::LoadScene(scenes::kHome);  // the launch scene runs once per process
            Step();
        } else {
            OpenHome();
        }
        // The count alone is not enough: it rises when the server gets the request, before the
        // client has the reply, hence the wait for pending() to reach 0. When no check is made the
        // pump simply runs to its limit, so its result is not asserted and callers compare the
        // count themselves.
        test::PumpUntil([this] { Step(); }, [&] { return requests.load() > before && WebClient::Instance().pending() == 0; },
                        400, 3s);
        Step(2);
    }
    void Routes(httplib::Server& s) {
        s.Get("/index.php/info", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The three parameters are joined into one string so that a single comparison covers
            // their values and which is which.
            query = req.get_param_value("id") + "|" + req.get_param_value("dev") + "|" + req.get_param_value("ver");
            ++requests;
            res.status = answerStatus;
            res.set_content(answer, "application/json");
        });
    }

    test::LocalServer server{[this](httplib::Server& s) { Routes(s); }, test::Certificates().serverCert.string(),
                             test::Certificates().serverKey.string()};
    std::mutex mutex;
    std::string answer;
    int answerStatus = 200;
    std::string query;
    std::atomic<int> requests{0};
    std::vector<std::string> opened;
    Device::OpenHandler previousOpen;
};

// The version is put inside quotes, but logs is pasted in as raw JSON, so callers pass a whole
// array such as ["x"] or [].
std::string UpdateAnswer(const std::string& version, const std::string& logs) {
    return R"({"c":"0","m":"ok","d":{"upd_ver":")" + version + R"(","upd_logs":)" + logs +
           R"(,"upd_url":"https://store.example/brickvolley","name":"Brick Volley"}})";
}

TEST_F(CheckAppUpTest, ANewerVersionShowsThePanelWithItsNotes) {
    Answer(UpdateAnswer("1.0.6", R"(["Faster volleys","Two new skins"])"));
    OpenHomeAndSettle();
    ASSERT_EQ(requests.load(), 1);
    // The last part is the version code: the running version 1.0.5 without its dots is 105.
    EXPECT_EQ(query, "com.brickvolley.game|" + PlayerPrefs::Instance().GetString("GDEV_ID") + "|105");
    ASSERT_TRUE(Active("panelUpdate"));
    EXPECT_EQ(TextOf("textUpdateTitle"), "New version 1.0.6");
    // Each note is followed by a line break, the last one included.
    EXPECT_EQ(TextOf("textUpdateMessage"), "Faster volleys\nTwo new skins\n");
    EXPECT_EQ(PlayerPrefs::Instance().GetString("oldGetAppUpMsgTime"), Clock::NowText());

    Press("ButtonDownLoad");
    EXPECT_FALSE(Active("panelUpdate"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/brickvolley"}));
}

TEST_F(CheckAppUpTest, VersionsCompareAsNumbersWithoutTheirDots) {
    struct Case {
        const char* offered;
        const char* logs;
        bool panel;
        const char* message;
    };
    const Case cases[] = {
        {"1.1", R"(["x"])", false, ""},      // 11 is not above 105
        {"1.0.5", R"(["x"])", false, ""},    // the same version
        {"1.0.4", R"(["x"])", false, ""},
        {"1.0.6", "[]", true, ""},           // newer with no notes: an empty message
        {"2.0.0", R"(["a"])", true, "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        // The previous case stored a check time. Left in place, it would hold back this case's
        // request for four hours, and the panel would stay closed for the wrong reason.
        PlayerPrefs::Instance().DeleteKey("oldGetAppUpMsgTime");
        Answer(UpdateAnswer(c.offered, c.logs));
        OpenHomeAndSettle();
        EXPECT_EQ(Active("panelUpdate"), c.panel);
        if (c.panel) {
            EXPECT_EQ(TextOf("textUpdateMessage"), c.message);
        }
        EXPECT_TRUE(PlayerPrefs::Instance().HasKey("oldGetAppUpMsgTime")) << "any read answer suppresses the next check";
    }
}

TEST_F(CheckAppUpTest, ASecondCheckWaitsFourHours) {
    Answer(UpdateAnswer("1.0.4", "[]"));
    OpenHomeAndSettle();
    ASSERT_EQ(requests.load(), 1);
    // The check skipped at 3 h must not renew the stored time: the wait runs from the first
    // request, so 3 h + 2 h = 5 h is past the limit. Had the skipped check been stored, only 2 h
    // would have passed and no second request would come.
    Clock::Advance(3h);
    OpenHomeAndSettle();
    EXPECT_EQ(requests.load(), 1) << "3 hours later: no request";
    Clock::Advance(2h);
    OpenHomeAndSettle();
    EXPECT_EQ(requests.load(), 2) << "5 hours after the first: asked again";
    // A check time ahead of the clock (it was set back) does not block checks for good.
    PlayerPrefs::Instance().SetString("oldGetAppUpMsgTime", "2030-01-01 00:00:00");
    OpenHomeAndSettle();
    EXPECT_EQ(requests.load(), 3);
}

TEST_F(CheckAppUpTest, TheWaitEndsAtExactlyFourHoursAndACheckTimeAheadNeverBlocks) {
    Answer(UpdateAnswer("1.0.4", "[]"));
    const struct {
        const char* name;
        std::chrono::seconds sinceStored;  // negative: the stored time is ahead (the clock was set back)
        bool asks;
    } cases[] = {
        {"3 h 59 min 59 s ago", 4h - 1s, false},
        {"exactly 4 h ago", 4h, true},
        {"1 s ahead", -1s, true},
        {"30 min ahead", -30min, true},
        {"59 min 59 s ahead", -(1h - 1s), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Subtracting a negative span moves the stored time forward: -30min gives now + 30 min.
        // Writing the time directly puts each case exactly on its side of the limit without moving
        // the clock.
        PlayerPrefs::Instance().SetString("oldGetAppUpMsgTime", Clock::Format(Clock::Now() - c.sinceStored));
        const int before = requests.load();
        OpenHomeAndSettle();
        EXPECT_EQ(requests.load() - before, c.asks ? 1 : 0);
    }
}

// The refused answers store no check time, so one case does not hold back the request of the next.
TEST_F(CheckAppUpTest, AnswersThatCannotBeReadShowNothingAndStoreNothing) {
    const struct {
        const char* name;
        std::string body;
        int status;
    } cases[] = {
        {"server error", UpdateAnswer("9.9.9", "[]"), 500},
        {"not json", "<html>oops</html>", 200},
        {"no d", R"({"c":"0"})", 200},
        {"d not an object", R"({"d":[1,2]})", 200},
        {"version not a number", UpdateAnswer("1.x", "[]"), 200},
        {"version a number type", R"({"d":{"upd_ver":106,"upd_logs":[]}})", 200},
        {"logs not strings", R"({"d":{"upd_ver":"9.0","upd_logs":[1]}})", 200},
        {"top level array", "[]", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.body, c.status);
        // A new capture for each case keeps a line logged by an earlier one from satisfying the
        // check below.
        LogCapture log;
        OpenHomeAndSettle();
        EXPECT_FALSE(Active("panelUpdate"));
        EXPECT_FALSE(PlayerPrefs::Instance().HasKey("oldGetAppUpMsgTime"));
        // A 500 fails as a request and is logged as such; the other bodies arrive with status 200
        // and fail only when they are read.
        EXPECT_TRUE(log.Contains(c.status == 500 ? "http request error" : "update answer refused")) << log.Text();
    }
}

TEST_F(CheckAppUpTest, BrickCounterFollowsTheProfile) {
    Answer(UpdateAnswer("1.0.4", "[]"));
    OpenHomeAndSettle();
    EXPECT_EQ(TextOf("textBrickNum"), std::to_string(AppInitInfo::bricks));
    // The counter is not recomputed each frame: changing the number leaves the old text until
    // updateButton is set, and the screen clears the flag once it has refreshed. Code that changes
    // bricks therefore has to raise the flag too.
    AppInitInfo::bricks += 250;
    Step();
    EXPECT_NE(TextOf("textBrickNum"), std::to_string(AppInitInfo::bricks)) << "only a set flag refreshes it";
    AppInitInfo::updateButton = true;
    Step();
    EXPECT_EQ(TextOf("textBrickNum"), std::to_string(AppInitInfo::bricks));
    EXPECT_FALSE(AppInitInfo::updateButton);
}

}  // namespace
}  // namespace bv
