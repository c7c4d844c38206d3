// The shared web object "HttpCtrl" and the small utilities around it, through
// the real runtime and a web server on 127.0.0.1.
#include "services/HttpUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/net/LocalServer.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "services/AppUtil.h"
#include "services/DeviceUtil.h"
#include "services/RandomUtil.h"
#include "support/RuntimeFixture.h"

namespace bv {
namespace {

// The routes for a quick answer, a late one and a failure. The first echoes n, so a test can tell
// which request a body belongs to.
void UtilRoutes(httplib::Server& s) {
    s.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("body of " + req.get_param_value("n"), "text/plain");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content("slow", "text/plain");
    });
    s.Get("/500", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("server says no", "text/plain");
    });
}

class HttpUtilTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // Two empty scenes are enough to make a scene change, which destroys ordinary objects and
        // so shows what outlives it.
        SceneManager::Register(0, "one", [] {});
        SceneManager::Register(1, "two", [] {});
        SceneManager::LoadScene(0);
        Step();
    }
    void TearDown() override {
        SceneManager::Reset();
        RuntimeFixture::TearDown();
    }
    // Answers reach their callbacks while frames run, so waiting means stepping the engine. The
    // result is false if the condition is not met within the pump's limit.
    bool Await(const std::function<bool()>& done) {
        return test::PumpUntil([this] { Step(); }, done);
    }
    test::LocalServer server{UtilRoutes};
};

TEST_F(HttpUtilTest, OneSharedObjectThatOutlivesSceneChanges) {
    HttpUtil* http = HttpUtil::Instance();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->gameObject().name(), "HttpCtrl");
    EXPECT_EQ(HttpUtil::Instance(), http);
    std::string body;
    // The request is sent from the first scene and answered in the second, so both the object and
    // its open request have to survive the change.
    http->Request(server.Url("/ok?n=1"), [&](const std::string& text) { body = text; });
    SceneManager::LoadScene(1);
    Step(2);
    EXPECT_EQ(HttpUtil::Instance(), http) << "the scene change kept it";
    EXPECT_EQ(GameObject::Find("HttpCtrl"), &http->gameObject());
    ASSERT_TRUE(Await([&] { return !body.empty(); }));
    EXPECT_EQ(body, "body of 1");
}

TEST_F(HttpUtilTest, SeveralInFlightAnswerInCompletionOrder) {
    std::vector<std::string> order;
    HttpUtil* http = HttpUtil::Instance();
    // The slow request goes first on purpose: its 300 ms delay lets the second one overtake it. A
    // queue that worked one at a time would give the opposite order.
    http->Request(server.Url("/slow"), [&](const std::string& t) { order.push_back(t); });
    http->Request(server.Url("/ok?n=2"), [&](const std::string& t) { order.push_back(t); });
    EXPECT_EQ(http->inFlight(), 2u);
    ASSERT_TRUE(Await([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"body of 2", "slow"}));
    EXPECT_EQ(http->inFlight(), 0u);
}

TEST_F(HttpUtilTest, FailuresLogTheErrorLineOrReachTheErrorHandler) {
    struct Case {
        const char* name;
        std::string url;
        const char* error;    // error text in the logged line
        const char* errBody;  // what the error handler of the two-callback form gets
    };
    // The three failures happen at different stages: the server answers with an error, no
    // connection is made, or the address has no host and cannot be used at all. Only the first has
    // a body to pass on.
    const Case cases[] = {
        {"500", server.Url("/500"), "HTTP error status 500", "server says no"},
        {"refused", test::DeadUrl("/x"), "network error", ""},
        {"no host", "http:///etc/passwd", "invalid address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bool called = false;
        // The form with one callback has nobody to tell about a failure: the callback stays silent
        // and the log line is the only trace.
        HttpUtil::Instance()->Request(c.url, [&](const std::string&) { called = true; });
        // An optional separates a handler called with an empty body, as expected for the refused
        // and hostless cases, from one not called at all.
        std::optional<std::string> errorBody;
        bool completed = false;
        HttpUtil::Instance()->Request(
            c.url, [&](const std::string&) { completed = true; }, [&](const std::string& t) { errorBody = t; });
        // errorBody belongs to the second request only. The first fails without a callback, so its
        // end shows only in inFlight() falling to 0, and its log line is checked after that.
        ASSERT_TRUE(Await([&] { return errorBody.has_value() && HttpUtil::Instance()->inFlight() == 0; }));
        EXPECT_FALSE(called);
        EXPECT_FALSE(completed);
        EXPECT_EQ(*errorBody, c.errBody);
        EXPECT_TRUE(log.Contains("<====== http request error! =======> info: url=>" + c.url + " request error: " +
                                 c.error))
            << log.Text();
    }
}

TEST_F(HttpUtilTest, DestroyedWithRequestsOpenCallsNothing) {
    bool called = false;
    HttpUtil::Instance()->Request(server.Url("/slow"), [&](const std::string&) { called = true; });
    // Destroying the object must also withdraw its open requests; the callback captures a local of
    // this test, so a late call would have no one to answer to.
    GameObject::Destroy(&HttpUtil::Instance()->gameObject());
    Step();
    EXPECT_EQ(WebClient::Instance().pending(), 0u);
    // 350 ms outlasts the route's 300 ms delay, so an answer that was still being delivered would
    // show up in the frames that follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    Step(3);
    EXPECT_FALSE(called);
}

class AppUtilTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // The blanks around the version are deliberate: the version code must still come out as
        // 105.
        ASSERT_TRUE(Settings::Instance().LoadText(R"({
          "app": {"packageId": "com.brickvolley.game", "versionText": " 1.0.5 "},
          "webService": {"host": "api.brickvolley.example"},
          "store": {"androidPagePrefix": "market://details?id=", "iosPagePrefix": "itms-apps://itunes.apple.com/app/"}
        })", "test"));
    }
    void TearDown() override {
        // Settings and the platform override are shared by the whole process, so they are reset
        // for the tests that follow.
        Settings::Instance().Clear();
        Device::SetPlatformOverride("");
        RuntimeFixture::TearDown();
    }
};

TEST_F(AppUtilTest, ServiceAddressesCarryPackageDeviceAndVersionCode) {
    // The id is made at random on first use and then stored, so the expected addresses have to be
    // built from the value read here.
    const std::string dev = DeviceUtil::GetDevId();
    EXPECT_EQ(AppUtil::GetVersionCodeString(), "105");
    EXPECT_EQ(AppUtil::GetVersionCodeInt(), 105);
    EXPECT_EQ(AppUtil::GetApiUpdateAddress(),
              "https://api.brickvolley.example/index.php/info?id=com.brickvolley.game&dev=" + dev + "&ver=105");
    // A negative star count goes into the address unchanged.
    EXPECT_EQ(AppUtil::GetFeedbackAddress(-1),
              "https://api.brickvolley.example/index.php/fb?id=com.brickvolley.game&dev=" + dev + "&ver=105&star=-1");
}

TEST_F(AppUtilTest, VersionNumbersDropTheDotsAndRefuseTheRest) {
    EXPECT_EQ(AppUtil::VersionNumber("1.0.5"), 105);
    EXPECT_EQ(AppUtil::VersionNumber("1.1"), 11);
    EXPECT_EQ(AppUtil::VersionNumber(" 2.0 "), 20);
    // Dots and outer blanks are dropped, so "1.1" becomes 11 and ranks below 105. Anything else
    // that is not a digit, a text without digits, or a number too large to hold gives no value
    // rather than a partial one.
    EXPECT_EQ(AppUtil::VersionNumber("1.0-beta"), std::nullopt);
    EXPECT_EQ(AppUtil::VersionNumber(""), std::nullopt);
    EXPECT_EQ(AppUtil::VersionNumber("..."), std::nullopt);
    EXPECT_EQ(AppUtil::VersionNumber("99999999999999999999999"), std::nullopt);
}

TEST_F(AppUtilTest, StoreFormFollowsThePlatform) {
    const struct {
        const char* platform;
        const char* url;
    } cases[] = {
        {"Android", "market://details?id=com.brickvolley.game"},
        {"iOS", "itms-apps://itunes.apple.com/app/com.brickvolley.game"},
        {"Linux", "market://details?id=com.brickvolley.game"},
    };
    for (const auto& c : cases) {
        Device::SetPlatformOverride(c.platform);
        EXPECT_EQ(AppUtil::getStoreUrl(), c.url) << c.platform;
    }
}

TEST_F(AppUtilTest, DeviceIdIsMadeOnceStoredAndKept) {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    EXPECT_FALSE(prefs.HasKey("GDEV_ID"));
    const std::string id = DeviceUtil::GetDevId();
    EXPECT_EQ(prefs.GetString("GDEV_ID"), id);
    EXPECT_EQ(DeviceUtil::GetDevId(), id);
    ASSERT_EQ(id.size(), 32u);
    // A tampered id would be pasted into addresses as it is: it is replaced.
    for (const char* stored : {"", "abc&star=5", "id with blanks"}) {
        prefs.SetString("GDEV_ID", stored);
        const std::string fresh = DeviceUtil::GetDevId();
        EXPECT_EQ(fresh.size(), 32u) << stored;
        EXPECT_EQ(prefs.GetString("GDEV_ID"), fresh);
    }
    // Eight characters are enough: a stored id is judged by its characters, not by having the 32
    // of a new one.
    prefs.SetString("GDEV_ID", "kept0123");
    EXPECT_EQ(DeviceUtil::GetDevId(), "kept0123");
}

TEST(RandomUtil, TokensAreLettersAndDigitsAndDifferEachTime) {
    std::set<std::string> seen;
    // The set drops duplicates, so a size of 50 at the end means that no two tokens were equal.
    for (int i = 0; i < 50; ++i) {
        const std::string token = RandomUtil::GetRandomToken();
        ASSERT_EQ(token.size(), 32u);
        for (char c : token) ASSERT_NE(RandomUtil::kPlainAlphabet.find(c), std::string_view::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u) << "drawn from the OS source, not a clock-seeded generator";
    // With 32 of the 94 characters being punctuation, 2000 draws without a single one are
    // practically impossible.
    const std::string complex = RandomUtil::GetRandomStr(true, 2000);
    EXPECT_NE(complex.find_first_of(RandomUtil::kPunctuation), std::string::npos);
    EXPECT_EQ(RandomUtil::kPunctuation.size(), 32u);
}

TEST(RandomUtil, EveryCharacterOfTheAlphabetComesUpAndNothingElse) {
    // 94 characters; in 20,000 draws each turns up about 200 times (missing one by chance: ~1e-85).
    for (bool complex : {false, true}) {
        SCOPED_TRACE(complex ? "complex" : "plain");
        const std::string alphabet =
            std::string(RandomUtil::kPlainAlphabet) + (complex ? std::string(RandomUtil::kPunctuation) : "");
        ASSERT_EQ(alphabet.size(), complex ? 94u : 62u);
        const std::string text = RandomUtil::GetRandomStr(complex, 20000);
        ASSERT_EQ(text.size(), 20000u);
        std::set<char> seen(text.begin(), text.end());
        // Comparing whole sets checks both directions at once: no character of the alphabet is
        // missing and no foreign one appears.
        EXPECT_EQ(seen, std::set<char>(alphabet.begin(), alphabet.end()));
    }
    // The checks above take the alphabets from the constants themselves and would follow a change
    // to them; these literals pin the exact characters.
    EXPECT_EQ(RandomUtil::kPlainAlphabet, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(RandomUtil::kPunctuation, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
}

}  // namespace
}  // namespace bv
