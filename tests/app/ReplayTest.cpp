// A seed and an input replay the same game on any day with any settings:
// what happens around the play (the reminders scheduled at launch, which
// differ by weekday and by the settings' list) draws from a stream of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

struct Day {
    const char* name;
    const char* now;
    bool moreReminders;  // a settings.json of the player's with other reminder texts
};

// Level 9 has the rotating deflector, which turns each ball it catches by a
// random angle: the play draws from the seeded stream on every volley.
nlohmann::json PlayLevel9(const Day& day) {
    TempDir dir;
    if (day.moreReminders) {
        std::ofstream(dir / "settings.json") << R"({"notifications": {"items": [
            {"id": 3, "title": "t", "content": ["a", "b", "c", "d", "e"], "notificationType": "Repeat",
             "notificationTimeType": "DelayDate", "delayDate": 1, "exactHour": 9, "repeatTimes": 5},
            {"id": 4, "title": "t", "content": ["f", "g", "h"], "notificationType": "Once",
             "notificationTimeType": "DelayTime", "delayTime": 60, "repeatTimes": 1}]}})";
    }
    const ProcessResult run = RunApp(std::string("--headless --autoplay --level 9 --seed 4 --dump-state --now \"") +
                                     day.now + "\" --data-dir " + dir.path().string());
    EXPECT_EQ(run.code, 0) << day.name;
    auto j = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << day.name << ": " << run.out.substr(0, 300);
    return j;
}

TEST(ReplayTest, TheSameSeedPlaysTheSameGameOnAnyDayWithAnyReminders) {
    const Day days[] = {{"a Thursday", "2026-12-31 10:00:00", false},
                        {"a Wednesday", "2026-12-30 10:00:00", false},
                        {"a Saturday", "2027-01-02 10:00:00", false},
                        {"a Thursday with other reminders", "2026-12-31 10:00:00", true}};
    const nlohmann::json first = PlayLevel9(days[0]);
    ASSERT_TRUE(first.is_object());
    ASSERT_EQ(first["outcome"], "won");
    for (const Day& day : days) {
        const nlohmann::json j = PlayLevel9(day);
        ASSERT_TRUE(j.is_object()) << day.name;
        EXPECT_EQ(j["frame"], first["frame"]) << day.name;
        EXPECT_EQ(j["outcome"], first["outcome"]) << day.name;
        EXPECT_EQ(j["autoplay"], first["autoplay"]) << day.name;
        EXPECT_EQ(j["controller"]["score"], first["controller"]["score"]) << day.name;
        EXPECT_EQ(j["controller"]["totalBall"], first["controller"]["totalBall"]) << day.name;
    }
}

}  // namespace
}  // namespace bv::test
