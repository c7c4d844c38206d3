/*
 * Drives remote settings from a test server, a file or the cached answer through to a handler's
 * fields, and checks what survives bad input at each stage. A fetched answer is filtered key by
 * key, the good values are held and cached, and an update event makes live handlers copy them; a
 * handler also takes the held values when it wakes. Tests set the server's answer first, then
 * launch and step the runtime until the fetch is over. The config service is a singleton, so the
 * fixture must stop it and drop its subscription after each test.
 */
#include "services/RemoteSettingsHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"
#include "support/RuntimeFixture.h"

namespace bv {
namespace {

// Binary, so that two reads of the cache can be compared byte for byte. A missing file gives an
// empty text, not an error, which is why a cached text used as a reference is first asserted to be
// non-empty.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is written out
    // before the next line reads the file.
    std::ofstream(file, std::ios::binary) << text;
}

// What the test server answers at /config; changed by the test between fetches.
struct Answer {
    // Guards both fields below: the test writes them while the server's handler may be reading
    // them on another thread.
    std::mutex lock;
    int status = 200;
    // Valid JSON but without any of the keys, so a test that launches without Serve gets no update
    // from it.
    std::string body = "{}";
};

class RemoteSettingsTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        updateToken = RemoteConfig::Instance().onUpdate.Subscribe([this] { ++updates; });
    }
    void TearDown() override {
        // Comes first because the callback captures this fixture, while the config service lives
        // on. Stopping it and cancelling requests then precedes the runtime's own tear-down.
        RemoteConfig::Instance().onUpdate.Unsubscribe(updateToken);
        RemoteConfig::Instance().Stop();
        WebClient::Instance().CancelAll();
        RuntimeFixture::TearDown();
    }

    void Serve(std::string body, int status = 200) {
        // Body and status change under one lock, so a request can't pair the new body with the old
        // status.
        std::lock_guard<std::mutex> hold(answer.lock);
        answer.body = std::move(body);
        answer.status = status;
    }
    // Starts a session against the test server (or `address`), with extra
    // "webService" limits when given.
    void Launch(const std::string& address, const std::string& webService = "{}") {
        // Both texts are pasted into the JSON unescaped, so the address must need no escaping and
        // webService must itself be a JSON object.
        ASSERT_TRUE(settings.LoadText(R"({"remoteSettings":{"address":")" + address + R"("},"webService":)" +
                                          webService + "}",
                                      "test settings"));
        RemoteConfig::Instance().Start(dataDir(), settings);
    }
    void Launch() { Launch(server.Url("/config")); }
    // Waits for the fetch to end, not to succeed. Success has to be checked separately, by the
    // update count, the fields or the log.
    bool AwaitFetch() {
        return test::PumpUntil([this] { Step(); }, [] { return !RemoteConfig::Instance().fetching(); });
    }
    // A handler as the scene would make it: fields configured while inactive, then activated and started.
    RemoteSettingsHandler* MakeHandler(const std::function<void(RemoteSettingsHandler&)>& configure = {}) {
        GameObject* go = GameObject::Create("RemoteSettingsHandler", false);
        auto* h = go->AddComponent<RemoteSettingsHandler>();
        // The default is an empty function, and calling one would throw.
        if (configure) configure(*h);
        go->SetActive(true);
        Step();
        return h;
    }
    std::filesystem::path CachePath() const { return dataDir() / RemoteConfig::kCacheFileName; }

    // Must stay above server: members are destroyed in reverse order, so the server goes while the
    // answer its handler reads still exists.
    Answer answer;
    test::LocalServer server{[this](httplib::Server& s) {
        s.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> hold(answer.lock);
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        });
    }};
    // Feeds Start only; the handler's text ids come from the Settings singleton instead.
    Settings settings;
    int updates = 0;
    Event<>::Token updateToken = 0;
};

// Numbers and ids differ from key to key, so a value landing in the wrong field shows up. The
// flags are false because a missing flag would come out true.
constexpr const char* kFullAnswer = R"({
    "display_home_ads": false, "display_banner_ads": false,
    "display_interstitial_ads": false, "display_video_ads": false,
    "admob_banner_id": "ab-1", "admob_interstitial_id": "ai-2", "fan_banner_id": "fb-3",
    "fan_interstitial_id": "fi-4", "delay_interstital_time": 2.5,
    "admob_banner_ratio": 11, "fan_banner_ratio": 12, "admob_interstitial_ratio": 13,
    "fan_interstitial_ratio": 14, "admob_ratio": 15, "richadx_ratio": 16,
    "richadx_banner_id": "rb-5", "richadx_interstitial_id": "ri-6",
    "inters_ads_before_ratio": 70, "inters_ads_after_ratio": 30, "ball_bonus": 99})";

TEST_F(RemoteSettingsTest, AnAnswerFillsEveryRemoteKeyButNotTheBallBonus) {
    RemoteSettingsHandler* h = MakeHandler([](RemoteSettingsHandler& h) { h.ball_bonus = 3; });
    Serve(kFullAnswer);
    Launch();
    ASSERT_TRUE(AwaitFetch());
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(h->display_home_ads);
    EXPECT_FALSE(h->display_banner_ads);
    EXPECT_FALSE(h->display_interstitial_ads);
    EXPECT_FALSE(h->display_video_ads);
    EXPECT_EQ(h->admob_banner_id, "ab-1");
    EXPECT_EQ(h->admob_interstitial_id, "ai-2");
    EXPECT_EQ(h->fan_banner_id, "fb-3");
    EXPECT_EQ(h->fan_interstitial_id, "fi-4");
    EXPECT_FLOAT_EQ(h->delay_interstital_time, 2.5f);
    EXPECT_EQ(h->admob_banner_ratio, 11);
    EXPECT_EQ(h->fan_banner_ratio, 12);
    EXPECT_EQ(h->admob_interstitial_ratio, 13);
    EXPECT_EQ(h->fan_interstitial_ratio, 14);
    EXPECT_EQ(h->admob_ratio, 15);
    EXPECT_EQ(h->richadx_ratio, 16);
    EXPECT_EQ(h->richadx_banner_id, "rb-5");
    EXPECT_EQ(h->richadx_interstitial_id, "ri-6");
    EXPECT_EQ(h->inters_ads_before_ratio, 70);
    EXPECT_EQ(h->inters_ads_after_ratio, 30);
    EXPECT_EQ(h->ball_bonus, 3) << "the bonus is the scene's, never the service's";
    EXPECT_EQ(&RemoteSettingsHandler::Current(), h);
}

TEST_F(RemoteSettingsTest, MissingFlagsTurnOnAndOtherMissingKeysKeepTheirValues) {
    RemoteSettingsHandler* h = MakeHandler([](RemoteSettingsHandler& h) {
        h.display_banner_ads = false;
        h.display_video_ads = false;
        h.inters_ads_after_ratio = 30;
        h.admob_banner_id = "scene-id";
        h.delay_interstital_time = 7.5f;
    });
    // No answer yet: the flags are already back on, the configured values stay.
    EXPECT_TRUE(h->display_banner_ads);
    EXPECT_TRUE(h->display_video_ads);
    EXPECT_EQ(h->inters_ads_after_ratio, 30);

    // Turned off by hand, so that the true expected after the fetch can only come from the answer
    // lacking the key.
    h->display_banner_ads = false;
    Serve(R"({"display_home_ads": false, "inters_ads_before_ratio": 80})");
    Launch();
    ASSERT_TRUE(AwaitFetch());
    EXPECT_TRUE(h->display_banner_ads) << "a missing flag turns on even if the handler had it off";
    EXPECT_FALSE(h->display_home_ads);
    EXPECT_EQ(h->inters_ads_before_ratio, 80);
    EXPECT_EQ(h->inters_ads_after_ratio, 30);
    EXPECT_EQ(h->admob_banner_id, "scene-id");
    EXPECT_FLOAT_EQ(h->delay_interstital_time, 7.5f);

    // A later answer without the ratio keeps what the earlier one set.
    Serve(R"({"inters_ads_after_ratio": 5})");
    ASSERT_TRUE(RemoteConfig::Instance().Fetch());
    ASSERT_TRUE(AwaitFetch());
    // Missing from this answer, so the 80 from the first one stays. Flags differ: the first answer
    // turned display_home_ads off, and its absence now turns it on again.
    EXPECT_EQ(h->inters_ads_before_ratio, 80);
    EXPECT_EQ(h->inters_ads_after_ratio, 5);
    EXPECT_TRUE(h->display_home_ads);
}

TEST_F(RemoteSettingsTest, AWrongTypeFallsBackForThatKeyOnlyAndIsLoggedOnce) {
    RemoteSettingsHandler* h = MakeHandler([](RemoteSettingsHandler& h) {
        h.inters_ads_before_ratio = 45;
        h.richadx_banner_id = "scene-rb";
    });
    LogCapture log;
    // A refused number or id leaves the field as it was: 45 from the set-up, 50 where nothing was
    // set. 3.5 isn't whole, 1e12 doesn't fit a 32-bit int and "80" is a text, while 8.0 is taken
    // as 8 and the whole number 2 serves for a float.
    Serve(R"({"inters_ads_before_ratio": "80", "inters_ads_after_ratio": 20,
              "display_video_ads": "no", "display_banner_ads": false, "delay_interstital_time": 2,
              "admob_ratio": 3.5, "fan_banner_ratio": 1e12, "richadx_banner_id": 42,
              "fan_banner_id": "fan-x", "admob_interstitial_ratio": -4, "richadx_ratio": 8.0})");
    Launch();
    ASSERT_TRUE(AwaitFetch());
    EXPECT_EQ(h->inters_ads_before_ratio, 45);
    EXPECT_EQ(h->inters_ads_after_ratio, 20);
    EXPECT_TRUE(h->display_video_ads);
    EXPECT_FALSE(h->display_banner_ads);
    EXPECT_FLOAT_EQ(h->delay_interstital_time, 2.0f);
    EXPECT_EQ(h->admob_ratio, 50);
    EXPECT_EQ(h->fan_banner_ratio, 50);
    EXPECT_EQ(h->richadx_banner_id, "scene-rb");
    EXPECT_EQ(h->fan_banner_id, "fan-x");
    EXPECT_EQ(h->admob_interstitial_ratio, 50) << "a negative weight is refused";
    EXPECT_EQ(h->richadx_ratio, 8) << "an integral float is an int";

    // Applied a second time by hand: the counts below must stay at 1, so a refusal is reported
    // once and not on each update.
    h->HandleRemoteUpdate();
    for (const char* key : {"'inters_ads_before_ratio'", "'display_video_ads'", "'admob_ratio'",
                            "'fan_banner_ratio'", "'richadx_banner_id'"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(log.CountContaining(key), 1) << log.Text();
    }
}

struct BadAnswer {
    const char* name;
    int status;
    std::string body;
};

TEST_F(RemoteSettingsTest, ABadAnswerKeepsTheLastValuesAndTheCache) {
    // The 500 answer carries a usable body that would turn the flag on, so the status alone must
    // rule it out. The 5000 letters exceed the 2048-byte cap set at launch. The last three parse
    // as objects but give no accepted key.
    const BadAnswer cases[] = {
        {"broken JSON", 200, R"({"display_banner_ads": fal)"},
        {"an array", 200, "[1, 2, 3]"},
        {"null", 200, "null"},
        {"empty", 200, ""},
        {"server error", 500, R"({"display_banner_ads": true})"},
        {"over the cap", 200, R"({"admob_banner_id": ")" + std::string(5000, 'z') + "\"}"},
        {"nested too deep", 200, R"({"a":)" + std::string(100, '[') + std::string(100, ']') + "}"},
        // A service in trouble answering 200 with something that is not settings.
        {"none of the keys", 200, R"({"error": "maintenance"})"},
        {"an empty object", 200, "{}"},
        {"only refused values", 200, R"({"admob_ratio": "x", "status": "down"})"},
    };
    RemoteSettingsHandler* h = MakeHandler();
    Serve(R"({"display_banner_ads": false, "inters_ads_before_ratio": 70})");
    Launch(server.Url("/config"), R"({"maxBodyBytes": 2048, "timeoutSeconds": 3})");
    ASSERT_TRUE(AwaitFetch());
    ASSERT_FALSE(h->display_banner_ads);
    const std::string cached = ReadText(CachePath());
    ASSERT_FALSE(cached.empty());

    for (const BadAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the message has to come from this answer and not an earlier
        // one.
        LogCapture log;
        Serve(c.body, c.status);
        const int updatesBefore = updates;
        ASSERT_TRUE(RemoteConfig::Instance().Fetch());
        ASSERT_TRUE(AwaitFetch());
        EXPECT_EQ(updates, updatesBefore);
        EXPECT_TRUE(log.Contains("REMOTE: ")) << log.Text();
        // No update was raised, so the handler hasn't looked again by itself. Applying by hand
        // shows that the held values, and not just the fields, are still the good ones.
        h->HandleRemoteUpdate();
        EXPECT_FALSE(h->display_banner_ads);
        EXPECT_EQ(h->inters_ads_before_ratio, 70);
        EXPECT_EQ(ReadText(CachePath()), cached);
    }
}

TEST_F(RemoteSettingsTest, AWronglyTypedAnswerNeverReplacesGoodValuesNorTheCache) {
    RemoteSettingsHandler* h = MakeHandler();
    Serve(R"({"display_banner_ads": false, "inters_ads_before_ratio": 70, "fan_banner_id": "good"})");
    Launch();
    ASSERT_TRUE(AwaitFetch());
    ASSERT_FALSE(h->display_banner_ads);

    LogCapture log;
    // One good key among four bad ones is enough for the answer to count: admob_ratio becomes 9
    // while the others keep what they had.
    Serve(R"({"display_banner_ads": "no", "inters_ads_before_ratio": "x", "fan_banner_id": 5,
              "inters_ads_after_ratio": -3, "admob_ratio": 9})");
    ASSERT_TRUE(RemoteConfig::Instance().Fetch());
    ASSERT_TRUE(AwaitFetch());
    EXPECT_FALSE(h->display_banner_ads) << "a bad flag keeps the last good one, not the fallback";
    EXPECT_EQ(h->inters_ads_before_ratio, 70);
    EXPECT_EQ(h->fan_banner_id, "good");
    EXPECT_EQ(h->inters_ads_after_ratio, 50) << "no good value yet: refused, the field keeps its own";
    EXPECT_EQ(h->admob_ratio, 9) << "the good keys of the answer are taken";
    for (const char* key : {"'display_banner_ads'", "'inters_ads_before_ratio'", "'fan_banner_id'",
                            "'inters_ads_after_ratio'"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(log.CountContaining(key), 1) << log.Text();
    }

    // The next launch, with the server gone, starts from the cache: good values only.
    const std::string address = server.Url("/config");
    RemoteConfig::Instance().Stop();
    server.Stop();
    // The data folder is the same, so Start finds the cache of the session just stopped. No fetch
    // is awaited: the values have to be there when the handler wakes.
    Launch(address);
    RemoteSettingsHandler* next = MakeHandler();
    EXPECT_FALSE(next->display_banner_ads);
    EXPECT_EQ(next->inters_ads_before_ratio, 70);
    EXPECT_EQ(next->fan_banner_id, "good");
    EXPECT_EQ(next->inters_ads_after_ratio, 50);
    EXPECT_EQ(next->admob_ratio, 9);
    const std::string cached = ReadText(CachePath());
    // The cache must hold the merged good values, not the raw text of the last answer, or the
    // refused ones would come back at the next launch.
    EXPECT_EQ(cached.find("\"no\""), std::string::npos) << cached;
    EXPECT_EQ(cached.find("-3"), std::string::npos) << cached;
}

TEST_F(RemoteSettingsTest, ACacheWrittenWithBadValuesIsHeldToTheKeysWhenRead) {
    WriteText(CachePath(), R"({"display_video_ads": "off", "inters_ads_before_ratio": 1e12, "admob_ratio": 4})");
    // The cache is read in Start, before this test makes a handler, and the keys and their types
    // must be known by then to filter it.
    RemoteSettingsHandler::DeclareRemoteKeys();
    LogCapture log;
    // With no address nothing is fetched, which leaves the cache as the only source of values.
    Launch("");
    RemoteSettingsHandler* h = MakeHandler();
    EXPECT_TRUE(h->display_video_ads);
    EXPECT_EQ(h->inters_ads_before_ratio, 50);
    EXPECT_EQ(h->admob_ratio, 4);
    EXPECT_EQ(log.CountContaining("'display_video_ads'"), 1) << log.Text();
    EXPECT_FALSE(RemoteConfig::Instance().Has("display_video_ads")) << "the bad value is not held";
    EXPECT_FALSE(RemoteConfig::Instance().Has("inters_ads_before_ratio"));
}

TEST_F(RemoteSettingsTest, TheCachedAnswerServesTheNextLaunchWhenTheServerIsDown) {
    Serve(R"({"display_interstitial_ads": false, "inters_ads_after_ratio": 12, "fan_banner_id": "c"})");
    Launch();
    ASSERT_TRUE(AwaitFetch());
    ASSERT_TRUE(std::filesystem::exists(CachePath()));
    EXPECT_FALSE(std::filesystem::exists(CachePath().string() + ".tmp"));

    // Next launch: the server is gone.
    const std::string address = server.Url("/config");
    RemoteConfig::Instance().Stop();
    server.Stop();
    updates = 0;
    LogCapture log;
    Launch(address);
    EXPECT_EQ(updates, 1) << "the cached answer counts as an update at start-up";
    // Set to true but overruled as it wakes: the cached false was announced before this handler
    // existed, so it has to read the held values itself.
    RemoteSettingsHandler* h = MakeHandler([](RemoteSettingsHandler& h) { h.display_interstitial_ads = true; });
    ASSERT_TRUE(AwaitFetch());
    EXPECT_TRUE(log.Contains("REMOTE: fetch failed")) << log.Text();
    EXPECT_FALSE(h->display_interstitial_ads);
    EXPECT_EQ(h->inters_ads_after_ratio, 12);
    EXPECT_EQ(h->fan_banner_id, "c");
    EXPECT_EQ(updates, 1);
}

TEST_F(RemoteSettingsTest, AnUnreadableCacheIsIgnored) {
    RemoteSettingsHandler::DeclareRemoteKeys();
    for (const char* text : {"{\"display_banner_ads\": fa", "[true]", "", "\"text\"", "{\"error\": \"maintenance\"}"}) {
        SCOPED_TRACE(text);
        WriteText(CachePath(), text);
        LogCapture log;
        updates = 0;
        Launch("");
        EXPECT_FALSE(RemoteConfig::Instance().hasValues());
        EXPECT_EQ(updates, 0);
        EXPECT_TRUE(log.Contains("REMOTE: cached answer")) << log.Text();
        EXPECT_FALSE(RemoteConfig::Instance().Fetch()) << "no source, nothing to fetch";
    }
}

TEST_F(RemoteSettingsTest, TheFileSourceIsReadAtStartAndAMissingFileChangesNothing) {
    const auto file = dataDir() / "operators.json";
    WriteText(file, R"({"display_home_ads": false, "admob_ratio": 7})");
    ASSERT_TRUE(settings.LoadText(R"({"remoteSettings":{"address":"","file":")" + file.string() + "\"}}", "test"));
    // The file is read within Start, so no wait for a fetch follows, and the handler made
    // afterwards picks the values up on waking.
    RemoteConfig::Instance().Start(dataDir(), settings);
    RemoteSettingsHandler* h = MakeHandler();
    EXPECT_FALSE(h->display_home_ads);
    EXPECT_EQ(h->admob_ratio, 7);
    EXPECT_EQ(updates, 1);

    std::filesystem::remove(file);
    LogCapture log;
    // True here means that a source is set, not that it could be read. The missing file shows in
    // the log, while the 7 and the update count stay.
    EXPECT_TRUE(RemoteConfig::Instance().Fetch());
    EXPECT_TRUE(log.Contains("REMOTE: settings file")) << log.Text();
    EXPECT_EQ(RemoteConfig::Instance().GetInt("admob_ratio", 0), 7);
    EXPECT_EQ(updates, 1);
}

TEST_F(RemoteSettingsTest, TheLastHandlerToWakeIsCurrentUntilItGoes) {
    // Includes the fixture's own subscription, so the handlers are counted as a difference.
    const int baseline = RemoteConfig::Instance().onUpdate.SubscriberCount();
    EXPECT_EQ(RemoteSettingsHandler::remoteSettingsHandler, nullptr);
    // With no handler awake, Current still answers, with default values.
    EXPECT_EQ(RemoteSettingsHandler::Current().inters_ads_before_ratio, 50);
    EXPECT_TRUE(RemoteSettingsHandler::Current().display_banner_ads);

    RemoteSettingsHandler* first = MakeHandler([](RemoteSettingsHandler& h) { h.admob_ratio = 1; });
    RemoteSettingsHandler* second = MakeHandler([](RemoteSettingsHandler& h) { h.admob_ratio = 2; });
    EXPECT_EQ(RemoteSettingsHandler::remoteSettingsHandler, second);
    EXPECT_EQ(RemoteConfig::Instance().onUpdate.SubscriberCount(), baseline + 2);

    GameObject::Destroy(&first->gameObject());
    // Destruction has taken effect after this step. The first handler's going must leave the
    // pointer alone, since it already belongs to the second.
    Step();
    EXPECT_EQ(RemoteSettingsHandler::remoteSettingsHandler, second);
    GameObject::Destroy(&second->gameObject());
    Step();
    EXPECT_EQ(RemoteSettingsHandler::remoteSettingsHandler, nullptr);
    EXPECT_EQ(RemoteConfig::Instance().onUpdate.SubscriberCount(), baseline);
    EXPECT_EQ(RemoteSettingsHandler::Current().admob_ratio, 50);

    // An update after both are gone reaches nobody's freed fields.
    Serve(R"({"admob_ratio": 9})");
    Launch();
    ASSERT_TRUE(AwaitFetch());
    EXPECT_EQ(updates, 1);
}

TEST_F(RemoteSettingsTest, TextIdsStartFromTheSettings) {
    ASSERT_TRUE(Settings::Instance().LoadText(
        R"({"ads":{"remoteDefaults":{"admobBannerId":"prod-banner","richadxInterstitialId":"prod-rx"}}})", "test"));
    RemoteSettingsHandler* h = MakeHandler();
    // Emptied before the checks, so the ids must have been copied into the handler's own fields by
    // then.
    Settings::Instance().Clear();
    EXPECT_EQ(h->admob_banner_id, "prod-banner");
    EXPECT_EQ(h->richadx_interstitial_id, "prod-rx");
    EXPECT_EQ(h->fan_banner_id, "");
}

}  // namespace
}  // namespace bv
