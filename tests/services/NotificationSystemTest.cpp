// Local reminders on a set clock: what reaches the device's plug-in, in which
// order and with which arguments (recorded in notifications.jsonl).
#include "services/NotificationSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/services/Clock.h"
#include "platform/services/NotificationPlugin.h"
#include "platform/services/Settings.h"
#include "support/RuntimeFixture.h"

namespace bv {
namespace {

using namespace std::chrono;
using ToolsExtend::NotificationSystem;

// Feeds reminder items to the scheduler as settings text, lets it wake at a fixed moment, and
// checks the calls it left for the device. The start helper loads the settings, configures the
// component while its object is inactive and then activates it; results come back from the
// recorded call file, with scheduling calls decoded into one struct each. Expected delays are
// worked out from the same Wednesday morning the clock is set to, so the two must change together.
// The settings are a singleton and the record grows through a test, so each scenario needs its own
// set-up and tear-down.
std::int64_t ArgInt(const PluginArg& a) {
    if (const auto* v = std::get_if<std::int32_t>(&a)) return *v;
    if (const auto* v = std::get_if<std::int64_t>(&a)) return *v;
    ADD_FAILURE() << "a text where a number was expected";
    return 0;
}

// A wrong type comes back as a marker text instead of a failure here, so it is the caller's
// comparison that fails and shows it.
std::string ArgText(const PluginArg& a) {
    const auto* v = std::get_if<std::string>(&a);
    return v ? *v : "<not a text>";
}

// One startNotify call, read back field by field in the plug-in's order.
struct Sent {
    std::string title, content, smallIcon, bigIcon;
    std::int64_t sound, vibrate, delay, id;
    std::string host;
};

class NotificationSystemTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // Wednesday 23 December 2026, 10:00.
        Clock::SetFixed(local_days{year{2026} / 12 / 23} + hours{10});
    }
    void TearDown() override {
        // The settings singleton outlives the fixture; left filled, it would hand these items to
        // the next test.
        Settings::Instance().Clear();
        RuntimeFixture::TearDown();
    }
    // Settings with the given items (JSON array text), then the scheduler wakes.
    void Start(const std::string& items, bool enable = true) {
        // A failed ASSERT in this void helper leaves only the helper; the test itself carries on.
        ASSERT_TRUE(Settings::Instance().LoadText(
            R"({"notifications": {"enableNotify": )" + std::string(enable ? "true" : "false") +
                R"(, "repeatitionID": 100, "androidPluginClass": "com.bv.Plugin",
                "hostActivityClass": "com.bv.Main", "items": )" + items + "}}",
            "test"));
        // Inactive at first, so that the items are loaded before activation wakes the scheduler.
        GameObject* go = GameObject::Create("NotificationSystem", false);
        auto* ns = go->AddComponent<NotificationSystem>();
        ns->LoadFromSettings();
        go->SetActive(true);
        Step();
    }
    // Reads the record afresh each time, so the result covers everything since SetUp.
    std::vector<PluginCall> Calls() const { return NotificationPlugin::ReadRecorded(dataDir()); }
    std::vector<Sent> SentNotifications() const {
        std::vector<Sent> out;
        for (const PluginCall& c : Calls()) {
            if (c.call != "startNotify") continue;
            EXPECT_EQ(c.args.size(), 9u);
            // Checked before indexing: a malformed call is reported and left out instead of being
            // read past its end.
            if (c.args.size() != 9) continue;
            // Sent is filled by position, so this order must match its fields; two swapped texts
            // would still compile.
            out.push_back({ArgText(c.args[0]), ArgText(c.args[1]), ArgText(c.args[2]), ArgText(c.args[3]), ArgInt(c.args[4]),
                           ArgInt(c.args[5]), ArgInt(c.args[6]), ArgInt(c.args[7]), ArgText(c.args[8])});
        }
        return out;
    }
    static std::string Item(const std::string& fields) {
        // The fields are appended after these defaults, and a key given twice takes its later
        // value: an id of 6 in fields overrides the 7 here. The text before them ends in a comma,
        // so fields must hold at least one entry.
        return R"({"id": 7, "title": "Brick Volley", "content": ["Come back"], "small_icon": "s", "big_icon": "b",
                   "hasSound": true, "hasVibrate": true, "exactHour": 19, "exactMinute": 30, "exactSecond": 0, )" +
               fields + "}";
    }
    // Both ends are local times without a zone, so plain subtraction is enough. For 25 December
    // 19:30 it gives 2 days and 9.5 hours, 57.5 h, or 207,000,000 ms.
    static std::int64_t MsUntil(local_seconds target) {
        return duration_cast<milliseconds>(target - (local_days{year{2026} / 12 / 23} + hours{10})).count();
    }
    static local_seconds DayAt(int dayOfDecember, int h, int m) {
        return local_days{year{2026} / 12 / 1} + days{dayOfDecember - 1} + hours{h} + minutes{m};
    }
};

TEST_F(NotificationSystemTest, StartUpTellsTheDeviceThenCancelsThenSchedulesInOrder) {
    Start("[" + Item(R"("notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 60)") + "]");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, "setAppActivity");
    ASSERT_EQ(calls[0].args.size(), 1u);
    EXPECT_EQ(ArgInt(calls[0].args[0]), 1);
    EXPECT_EQ(calls[1].call, "cancelAllNotify");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_EQ(calls[2].call, "startNotify");
    for (const auto& c : calls) EXPECT_EQ(c.pluginClass, "com.bv.Plugin");
    const auto sent = SentNotifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "Brick Volley");
    EXPECT_EQ(sent[0].content, "Come back");
    EXPECT_EQ(sent[0].smallIcon, "s");
    EXPECT_EQ(sent[0].bigIcon, "b");
    EXPECT_EQ(sent[0].sound, 1);
    EXPECT_EQ(sent[0].vibrate, 0) << "a once item never vibrates";
    // The setting is in seconds, the plug-in's argument in milliseconds.
    EXPECT_EQ(sent[0].delay, 60 * 1000);
    EXPECT_EQ(sent[0].id, 7);
    EXPECT_EQ(sent[0].host, "com.bv.Main");
}

TEST_F(NotificationSystemTest, EveryTimeTypeOnceAndRepeated) {
    // ids and delays run in parallel, one entry per expected call; vibrate holds for all calls of
    // the case.
    struct Case {
        const char* name;
        std::string fields;
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> delays;
        std::int64_t vibrate;
    };
    // The clock stands on weekday 3, with Sunday as 0, and r below is dateInWeek minus 3. A
    // negative r moves into next week: Monday gives 1 - 3 = -2, plus 7 is 5 days, so the 28th.
    // Repeats add the repeatitionID of 100 per occurrence, giving 7, 107, 207. A left-out first
    // occurrence keeps its number, which is why those rows begin at 107.
    const Case cases[] = {
        {"once after a delay", R"("notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 60)",
         {7}, {60000}, 0},
        {"once in two days", R"("notificationType": "Once", "notificationTimeType": "DelayDate", "delayDate": 2)",
         {7}, {MsUntil(DayAt(25, 19, 30))}, 0},
        {"once on Saturday", R"("notificationType": "Once", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 6)",
         {7}, {MsUntil(DayAt(26, 19, 30))}, 0},
        {"once on Monday (next week)",
         R"("notificationType": "Once", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 1)",
         {7}, {MsUntil(DayAt(28, 19, 30))}, 0},
        {"once today, later", R"("notificationType": "Once", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 3)",
         {7}, {MsUntil(DayAt(23, 19, 30))}, 0},
        {"once on a date", R"("notificationType": "Once", "notificationTimeType": "SpecificDate", "exactDate": "01/01/2027")",
         {7}, {MsUntil(local_days{year{2027} / 1 / 1} + hours{19} + minutes{30})}, 0},
        {"repeat every 90 s",
         R"("notificationType": "Repeat", "notificationTimeType": "DelayTime", "delayTime": 90, "repeatTimes": 3)",
         {7, 107, 207}, {90000, 180000, 270000}, 1},
        {"repeat daily",
         R"("notificationType": "Repeat", "notificationTimeType": "DelayDate", "delayDate": 1, "repeatTimes": 3)",
         {7, 107, 207}, {MsUntil(DayAt(24, 19, 30)), MsUntil(DayAt(25, 19, 30)), MsUntil(DayAt(26, 19, 30))}, 1},
        // r = 0: this week's occurrence is left out.
        {"repeat weekly, today",
         R"("notificationType": "Repeat", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 3, "repeatTimes": 3)",
         {107, 207}, {MsUntil(DayAt(30, 19, 30)), MsUntil(DayAt(30, 19, 30) + days{7})}, 1},
        // r = 1: every occurrence, the first tomorrow.
        {"repeat weekly, tomorrow",
         R"("notificationType": "Repeat", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 4, "repeatTimes": 2)",
         {7, 107}, {MsUntil(DayAt(24, 19, 30)), MsUntil(DayAt(31, 19, 30))}, 1},
        // r = -3 (Sunday from a Wednesday): also a multiple of 3.
        {"repeat weekly, Sunday",
         R"("notificationType": "Repeat", "notificationTimeType": "DelayDateInWeek", "dateInWeek": 0, "repeatTimes": 2)",
         {107}, {MsUntil(DayAt(27, 19, 30) + days{7})}, 1},
        {"repeat on a date: nothing",
         R"("notificationType": "Repeat", "notificationTimeType": "SpecificDate", "exactDate": "01/01/2027", "repeatTimes": 2)",
         {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once and will run TearDown once more at the end, so this
        // order keeps the pair balanced. Without the reset, the earlier case's calls would still
        // be in the record.
        TearDown();
        SetUp();
        Start("[" + Item(c.fields) + "]");
        const auto sent = SentNotifications();
        ASSERT_EQ(sent.size(), c.ids.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].id, c.ids[i]) << i;
            EXPECT_EQ(sent[i].delay, c.delays[i]) << i;
            EXPECT_EQ(sent[i].vibrate, c.vibrate) << i;
        }
    }
}

TEST_F(NotificationSystemTest, PastTargetsAndBadItemsAreSkippedTheRestScheduled) {
    LogCapture log;
    // Each item but the last fails for its own reason. Item 1 is due today at 9:00, an hour before
    // the clock; item 2 has the wrong date pattern; item 3 has the right pattern but names 31
    // February. The good item comes last, which shows that the failures before it don't stop the
    // scheduling.
    Start("[" +
          Item(R"("id": 1, "notificationType": "Once", "notificationTimeType": "DelayDate", "delayDate": 0, "exactHour": 9)") +
          "," + Item(R"("id": 2, "notificationType": "Once", "notificationTimeType": "SpecificDate", "exactDate": "2027-01-01")") +
          "," + Item(R"("id": 3, "notificationType": "Once", "notificationTimeType": "SpecificDate", "exactDate": "31/02/2027")") +
          "," + Item(R"("id": 4, "notificationType": "Sometimes")") +
          "," + Item(R"("id": 5, "content": [], "notificationType": "Once")") +
          "," + Item(R"("id": 6, "notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 5)") + "]");
    const auto sent = SentNotifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 6);
    EXPECT_TRUE(log.Contains("can't start a notification with time <=0")) << log.Text();
    EXPECT_EQ(log.CountContaining("is not a dd/mm/yyyy date"), 2) << log.Text();
    EXPECT_TRUE(log.Contains("neither Once nor Repeat"));
    EXPECT_TRUE(log.Contains("content has no text"));
    EXPECT_TRUE(log.Contains("Send Notification content : Come back"));
}

TEST_F(NotificationSystemTest, ADelayOfZeroIsNeverSentOneSecondIs) {
    LogCapture log;
    // Items 1 and 2 both come to exactly 0 ms, one by its delay and one by naming the clock's own
    // 10:00:00. Item 3 is one second later and falls on the other side of the limit.
    Start("[" +
          Item(R"("id": 1, "notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 0)") + "," +
          Item(R"("id": 2, "notificationType": "Once", "notificationTimeType": "DelayDate", "delayDate": 0,
                  "exactHour": 10, "exactMinute": 0, "exactSecond": 0)") + "," +
          Item(R"("id": 3, "notificationType": "Once", "notificationTimeType": "DelayDate", "delayDate": 0,
                  "exactHour": 10, "exactMinute": 0, "exactSecond": 1)") + "]");
    const auto sent = SentNotifications();
    ASSERT_EQ(sent.size(), 1u) << "a reminder due right now (0 ms) is not sent";
    EXPECT_EQ(sent[0].id, 3);
    EXPECT_EQ(sent[0].delay, 1000);
    EXPECT_EQ(log.CountContaining("can't start a notification with time <=0"), 2) << log.Text();
}

TEST_F(NotificationSystemTest, SwitchedOffItStillFollowsPauseAndResume) {
    // enableNotify is false here, which holds back cancelling and scheduling but not the activity
    // reports.
    Start("[" + Item(R"("notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 60)") + "]", false);
    LogCapture log;
    Runtime::Get().SendPause(true);
    Runtime::Get().SendPause(false);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u) << "nothing cancelled or scheduled";
    // 1 at start-up, 0 on pause, 1 on resume.
    const std::int64_t expected[] = {1, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].call, "setAppActivity");
        EXPECT_EQ(ArgInt(calls[i].args.at(0)), expected[i]);
    }
    EXPECT_TRUE(log.Contains("paused is: True"));
    EXPECT_TRUE(log.Contains("paused is: False"));
}

TEST_F(NotificationSystemTest, ALaterCopyDoesNothing) {
    Start("[" + Item(R"("notificationType": "Once", "notificationTimeType": "DelayTime", "delayTime": 60)") + "]");
    NotificationSystem* first = NotificationSystem::instance;
    GameObject::Create("NotificationSystem2")->AddComponent<NotificationSystem>();
    Step();
    EXPECT_EQ(NotificationSystem::instance, first);
    // Still the first scheduler's three calls: activity, cancel, schedule. A second one acting as
    // well would cancel the reminder just scheduled.
    EXPECT_EQ(Calls().size(), 3u);
    Runtime::Get().SendPause(true);
    EXPECT_EQ(Calls().size(), 4u) << "only the first tells the device";
}

// Needs neither a scheduler nor a set clock, since the parser is called on the class itself.
TEST(NotificationDates, OnlyRealDaysInTheDayMonthYearPattern) {
    EXPECT_EQ(NotificationSystem::ParseExactDate("29/02/2028"), local_days{year{2028} / 2 / 29});
    // 2027 is not a leap year, single digits lack the padding, dashes replace the slashes, and day
    // 0 and month 13 fit the pattern without being real.
    for (const char* bad : {"29/02/2027", "1/1/2027", "01-01-2027", "00/01/2027", "01/13/2027", "aa/01/2027", ""})
        EXPECT_FALSE(NotificationSystem::ParseExactDate(bad).has_value()) << bad;
}

}  // namespace
}  // namespace bv
