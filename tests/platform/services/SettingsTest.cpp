/*
 * Checks how settings are loaded from JSON and read back through dotted keys, where a number in
 * the key picks a list entry. Getters return the caller's default when a key is missing or has the
 * wrong type, but only the second case is logged. Loading replaces what was there before, even
 * when it fails. The last test reads the real settings file through the same getters and uses that
 * log to find values of the wrong type.
 */
#include "platform/services/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Log.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

// The simulation numbers sit at the edges of the getters' ranges: 2147483648 is one more than a
// 32-bit int holds, -2147483648 is the lowest that fits, and 1e39 is above the largest float,
// about 3.4e38.
constexpr std::string_view kSample = R"({
  "webService": { "host": "api.example", "timeoutSeconds": 10 },
  "ads": {
    "mediation": { "bannerUnitIds": ["b1", "b2"], "mixed": ["a", 1] },
    "simulation": { "fillRate": 0.75, "whole": 3.0, "half": 3.5, "big": 2147483648, "low": -2147483648,
                    "huge": 1e39 }
  },
  "notifications": { "enableNotify": false, "items": [ { "id": 7, "content": ["x", "y"] } ] },
  "flag": "true"
})";

class SettingsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on settings that did not load.
    void SetUp() override { ASSERT_TRUE(settings.LoadText(kSample, "sample.json")); }
    Settings settings;
};

TEST_F(SettingsTest, DottedKeysReachNestedValuesAndArrayEntries) {
    EXPECT_EQ(settings.GetString("webService.host"), "api.example");
    EXPECT_EQ(settings.GetInt("webService.timeoutSeconds"), 10);
    EXPECT_FLOAT_EQ(settings.GetFloat("ads.simulation.fillRate"), 0.75f);
    EXPECT_FLOAT_EQ(settings.GetFloat("webService.timeoutSeconds"), 10.f);
    // The default is the opposite of the stored value, so a getter that missed the key would be
    // caught.
    EXPECT_FALSE(settings.GetBool("notifications.enableNotify", true));
    EXPECT_EQ(settings.GetStringList("ads.mediation.bannerUnitIds"), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(settings.ArraySize("notifications.items"), 1u);
    EXPECT_EQ(settings.GetInt("notifications.items.0.id"), 7);
    EXPECT_EQ(settings.GetString("notifications.items.0.content.1"), "y");
    // Written as 3.0 in the text: a float without a fraction still counts as an int, whereas 3.5
    // is refused further down.
    EXPECT_EQ(settings.GetInt("ads.simulation.whole"), 3);
    EXPECT_EQ(settings.GetInt("ads.simulation.low"), -2147483648);
}

TEST_F(SettingsTest, MissingKeysGiveTheDefaultSilently) {
    LogCapture log;
    EXPECT_EQ(settings.GetString("webService.path", "/x"), "/x");
    // The list has one entry, so index 1 is just past its end. This and the index -1 below count
    // as missing keys, not as errors.
    EXPECT_EQ(settings.GetInt("notifications.items.1.id", -1), -1);
    EXPECT_EQ(settings.GetInt("notifications.items.-1.id", -1), -1);
    // The path goes on below a text value, which has no children; that too is a missing key and
    // not a wrong type.
    EXPECT_EQ(settings.GetString("webService.host.deeper", "d"), "d");
    EXPECT_EQ(settings.GetString("", "d"), "d");
    EXPECT_FALSE(settings.Has("ads.nothing"));
    EXPECT_EQ(settings.ArraySize("webService"), 0u);
    EXPECT_EQ(log.LineCount(), 0);
}

TEST_F(SettingsTest, WrongTypesGiveTheDefaultAndAreLoggedOncePerKey) {
    LogCapture log;
    EXPECT_FALSE(settings.GetBool("flag", false));  // the text "true" is not a boolean
    EXPECT_FALSE(settings.GetBool("flag", false));
    EXPECT_EQ(settings.GetInt("webService.host", 5), 5);
    EXPECT_EQ(settings.GetInt("ads.simulation.half", 5), 5);
    EXPECT_EQ(settings.GetInt("ads.simulation.big", 5), 5);
    EXPECT_EQ(settings.GetFloat("webService.host", 1.5f), 1.5f);
    EXPECT_EQ(settings.GetFloat("ads.simulation.huge", 1.5f), 1.5f) << "beyond float range, not infinite";
    EXPECT_EQ(settings.GetString("webService.timeoutSeconds", "t"), "t");
    // One entry that is not text turns down the whole list; the entry "a" is not returned on its
    // own.
    EXPECT_EQ(settings.GetStringList("ads.mediation.mixed", {"d"}), std::vector<std::string>{"d"});
    EXPECT_EQ(log.CountContaining("'flag' in 'sample.json' is string, not true or false"), 1);
    // Nine reads, seven lines: flag is asked for twice, and so is webService.host, once as an int
    // and once as a float. Repeats are counted by key, whatever type was asked for.
    EXPECT_EQ(log.LineCount(), 7) << log.Text();
}

TEST(SettingsLoad, MissingOrMalformedFilesLeaveOnlyDefaults) {
    test::TempDataDir dir;
    // The name also becomes the file name, and logged is a part of the one line that is expected.
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"missing", nullptr, "cannot read"},
        {"empty", "", "parse error"},
        {"cut off", R"({"webService": {"host": "a")", "parse error"},
        {"trailing comma", R"({"a": 1,})", "parse error"},
        {"array at the top", R"([1, 2])", "the top level is array, not an object"},
        {"number at the top", "12", "the top level is number"},
        {"number beyond double range", R"({"webService": {"timeoutSeconds": 1e400}})", "number overflow"},
    };
    for (const Case& c : cases) {
        const auto file = dir / (std::string(c.name) + ".json");
        // The temporary stream closes at the end of the statement, so the content is written out
        // before Load reads it. An empty text still creates a file, unlike null.
        if (c.content) std::ofstream(file) << c.content;
        Settings settings;
        // Gives the failed load something to clear; on a fresh object the last check of this loop
        // would prove nothing.
        ASSERT_TRUE(settings.LoadText(R"({"webService": {"host": "old"}})", "earlier"));
        LogCapture log;
        EXPECT_FALSE(settings.Load(file)) << c.name;
        EXPECT_EQ(log.LineCount(), 1) << c.name;
        EXPECT_TRUE(log.Contains(file.string())) << c.name << ": " << log.Text();
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.Text();
        // Nothing of the earlier settings lingers.
        EXPECT_EQ(settings.GetString("webService.host", "default"), "default") << c.name;
    }
    // Only a plain file is read: a folder (or a pipe) is refused with one line.
    std::filesystem::create_directory(dir / "folder.json");
    Settings settings;
    LogCapture log;
    EXPECT_FALSE(settings.Load(dir / "folder.json"));
    EXPECT_EQ(log.LineCount(), 1);
    EXPECT_TRUE(log.Contains("is a folder, not a file")) << log.Text();
}

// The shipped file holds every setting the game's services read, with the right type.
TEST(SettingsShipped, HoldsEverySettingWithItsType) {
    Settings settings;
    // Opened before the load and kept to the end, since the last check relies on it: a getter that
    // meets a wrong type quietly returns its default, and the log line is what gives it away.
    LogCapture log;
    ASSERT_TRUE(settings.Load(Settings::DefaultPath())) << log.Text();

    for (const char* key : {"app.packageId", "app.versionText", "moreApps.appId",
                            "store.androidPagePrefix", "store.iosPagePrefix", "ads.mediation.rewardedKeywords",
                            "ads.direct.testDeviceId", "notifications.androidPluginClass",
                            "notifications.hostActivityClass"}) {
        EXPECT_FALSE(settings.GetString(key).empty()) << key;
    }
    // No service of the maker's is reachable from a fresh install: the game talks to one only when set up.
    for (const char* key : {"remoteSettings.address", "analytics.uploadAddress", "webService.host", "moreApps.host"}) {
        EXPECT_TRUE(settings.Has(key)) << key;
        // The "unset" fallback makes a missing key read differently from the stored text.
        EXPECT_EQ(settings.GetString(key, "unset"), "") << key << " must be empty by default (no fetch, no upload)";
    }
    for (const char* list : {"ads.mediation.bannerUnitIds", "ads.mediation.interstitialUnitIds",
                             "ads.mediation.rewardedVideoUnitIds", "ads.mediation.rewardedRichMediaUnitIds"}) {
        // A list with an entry that is not text falls back to the empty default, so its size would
        // be 0 and the check would fail.
        EXPECT_EQ(settings.GetStringList(list).size(), 1u) << list;
    }
    for (const char* platform : {"android", "ios", "testAndroid", "testIos"}) {
        for (const char* format : {"bannerId", "interstitialId", "rewardedVideoId", "nativeId"}) {
            const std::string key = std::string("ads.direct.") + platform + "." + format;
            EXPECT_FALSE(settings.GetString(key).empty()) << key;
        }
    }
    for (const char* key : {"admobBannerId", "admobInterstitialId", "fanBannerId", "fanInterstitialId",
                            "richadxBannerId", "richadxInterstitialId"}) {
        EXPECT_FALSE(settings.GetString(std::string("ads.remoteDefaults.") + key).empty()) << key;
    }
    for (const char* network : {"mediation", "direct"}) {
        for (const char* format : {"banner", "interstitial", "rewardedVideo"}) {
            const std::string base = std::string("ads.simulation.") + network + "." + format + ".";
            // The fallback of -1 lies outside each accepted range here, so a missing number fails
            // as surely as a bad one.
            EXPECT_GE(settings.GetFloat(base + "loadLatencySeconds", -1.f), 0.f) << base;
            const float fill = settings.GetFloat(base + "fillRate", -1.f);
            // A rate of 0 is refused as well, as no simulated ad would ever load with it.
            EXPECT_TRUE(fill > 0.f && fill <= 1.f) << base;
            // Banners have no length to check; the other two formats need one above 0.
            if (std::string_view(format) != "banner") {
                EXPECT_GT(settings.GetFloat(base + "lengthSeconds", -1.f), 0.f) << base;
            }
        }
    }
    // Without this, an empty or missing list would skip the loop and pass.
    ASSERT_GT(settings.ArraySize("notifications.items"), 0u);
    for (std::size_t i = 0; i < settings.ArraySize("notifications.items"); ++i) {
        // Builds the prefix of one entry, such as "notifications.items.0.", to which the field
        // names are added.
        const std::string item = "notifications.items." + std::to_string(i) + ".";
        EXPECT_TRUE(settings.Has(item + "id")) << item;
        EXPECT_GT(settings.GetStringList(item + "content").size(), 0u) << item;
        const std::string type = settings.GetString(item + "notificationType");
        EXPECT_TRUE(type == "Once" || type == "Repeat") << item;
        const std::string when = settings.GetString(item + "notificationTimeType");
        EXPECT_TRUE(when == "DelayTime" || when == "DelayDate" || when == "DelayDateInWeek" || when == "SpecificDate")
            << item;
    }
    EXPECT_EQ(log.CountContaining("SETTINGS"), 0) << log.Text();
}

}  // namespace
}  // namespace bv
