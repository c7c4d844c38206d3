/*
 * Checks a clock that formats and parses local times as text in one layout, counts whole days and
 * hours between two moments, and can be frozen and moved by hand. The tests build moments from
 * text through At, then compare the clock's answers with worked-out values. Whether the clock is
 * fixed or real is static state that outlives a test, so the fixture returns it to real time after
 * each one.
 */
#include "platform/services/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/engine/Log.h"

namespace bv {
namespace {

using namespace std::chrono_literals;

// A bad text is reported as a non-fatal failure and the test goes on with a default moment,
// because gtest's ASSERT macros cannot be used in a function that returns a value.
Clock::LocalTime At(std::string_view text) {
    auto moment = Clock::Parse(text);
    EXPECT_TRUE(moment.has_value()) << text;
    return moment.value_or(Clock::LocalTime{});
}

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::UseRealTime(); }
};

TEST_F(ClockTest, FormatAndParseRoundTrip) {
    for (std::string_view text : {"2026-12-23 18:04:05", "2028-02-29 00:00:00", "1999-12-31 23:59:59",
                                  "2027-01-01 00:00:00"}) {
        auto moment = Clock::Parse(text);
        ASSERT_TRUE(moment.has_value()) << text;
        EXPECT_EQ(Clock::Format(*moment), text);
    }
    // The round trip alone would pass if Parse and Format mixed up the same two fields; the
    // difference would not.
    EXPECT_EQ(At("2026-12-23 18:04:05") - At("2026-12-23 00:00:00"), 18h + 4min + 5s);
}

TEST_F(ClockTest, ParseRefusesAnythingButTheExactLayout) {
    for (std::string_view text : {"", "2026-12-23", "2026-12-23 18:04", "2026-12-23T18:04:05", "2026/12/23 18:04:05",
                                  " 2026-12-23 18:04:05", "2026-12-23 18:04:05 ", "2026-12-23 18:04:05Z",
                                  "2026-13-01 00:00:00", "2026-00-10 00:00:00", "2026-04-31 00:00:00",
                                  "2027-02-29 00:00:00", "2026-12-23 24:00:00", "2026-12-23 18:60:00",
                                  "2026-12-23 18:04:60", "2026-12-2x 18:04:05", "+026-12-23 18:04:05",
                                  "12/23/2026 6:04:05 PM"}) {
        EXPECT_FALSE(Clock::Parse(text).has_value()) << '"' << text << '"';
    }
}

struct Span {
    const char* from;
    const char* to;
    std::int64_t days;
    std::int64_t hours;
};

// The count follows elapsed time, not the date: 47 hours give 47 / 24 = 1 day. Going backwards,
// -36 hours give -1 day, where rounding down would give -2, and the last row's minus half hour
// gives 0 for both.
TEST_F(ClockTest, WholeDaysAndHoursAreComplete24HourPeriodsTruncatedTowardZero) {
    const Span spans[] = {
        {"2026-12-23 18:00:00", "2026-12-23 18:00:00", 0, 0},
        {"2026-12-23 18:00:00", "2026-12-24 17:59:59", 0, 23},
        {"2026-12-23 18:00:00", "2026-12-24 18:00:00", 1, 24},
        // A new calendar day is not a whole day.
        {"2026-12-23 23:59:00", "2026-12-24 00:01:00", 0, 0},
        // 1 day 23 hours: still 1 whole day (adverts stay capped, sign-in waits).
        {"2026-12-23 18:00:00", "2026-12-25 17:00:00", 1, 47},
        {"2026-12-23 18:00:00", "2026-12-25 18:00:00", 2, 48},
        {"2026-12-31 23:00:00", "2027-01-02 23:00:00", 2, 48},
        {"2028-02-28 12:00:00", "2028-03-01 12:00:00", 2, 48},
        // A stored moment in the future (clock set back): truncated toward zero.
        {"2026-12-25 06:00:00", "2026-12-23 18:00:00", -1, -36},
        {"2026-12-23 18:30:00", "2026-12-23 18:00:00", 0, 0},
    };
    for (const Span& span : spans) {
        EXPECT_EQ(Clock::WholeDaysBetween(At(span.from), At(span.to)), span.days) << span.from << " → " << span.to;
        EXPECT_EQ(Clock::WholeHoursBetween(At(span.from), At(span.to)), span.hours) << span.from << " → " << span.to;
    }
}

TEST_F(ClockTest, FixedClockAdvancesAndElapsedIsMeasuredFromIt) {
    Clock::SetFixed(At("2026-12-23 18:00:00"));
    EXPECT_TRUE(Clock::IsFixed());
    const std::string claimed = Clock::NowText();
    EXPECT_EQ(claimed, "2026-12-23 18:00:00");

    // The steps add up: 3h + 44h = 47h is still 1 whole day, 1h more makes 48h and 2 days, and
    // -48h leads back to the claimed text.
    Clock::Advance(3h);
    EXPECT_EQ(Clock::WholeHoursSince(claimed), 3);
    Clock::Advance(44h);
    EXPECT_EQ(Clock::NowText(), "2026-12-25 17:00:00");
    EXPECT_EQ(Clock::WholeDaysSince(claimed), 1);
    Clock::Advance(1h);
    EXPECT_EQ(Clock::WholeDaysSince(claimed), 2);
    Clock::Advance(-48h);
    EXPECT_EQ(Clock::NowText(), claimed);
}

TEST_F(ClockTest, RealTimeIsTheLocalWallClock) {
    // A date far in the past, so a fixed moment that survived UseRealTime would miss the
    // five-second tolerance below.
    Clock::SetFixed(At("2001-01-01 00:00:00"));
    Clock::UseRealTime();
    EXPECT_FALSE(Clock::IsFixed());
    // Reads the wall clock a second way, through the C library. The text drops fractions of a
    // second and time passes between the two readings, hence a tolerance and not equality.
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &parts);
    EXPECT_LE(std::chrono::abs(Clock::Now() - At(expected)), 5s);

    // Advancing the real clock freezes it at the current reading first.
    Clock::Advance(1h);
    EXPECT_TRUE(Clock::IsFixed());
    EXPECT_LE(std::chrono::abs(Clock::Now() - (At(expected) + 1h)), 5s);
}

TEST_F(ClockTest, UnreadableStoredMomentCountsAsLongAgoAndIsLogged) {
    Clock::SetFixed(At("2026-12-23 18:00:00"));
    LogCapture log;
    EXPECT_EQ(Clock::WholeDaysSince("yesterday"), Clock::kUnreadableElapsedDays);
    EXPECT_EQ(Clock::WholeHoursSince(""), Clock::kUnreadableElapsedHours);
    EXPECT_TRUE(log.Contains("DEVICE: unreadable stored moment \"yesterday\""));
    // One line for each of the two calls above.
    EXPECT_EQ(log.LineCount(), 2);
}

}  // namespace
}  // namespace bv
