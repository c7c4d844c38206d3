/*
 * Checks the analytics sink by logging events into a temporary directory and reading them back,
 * either as raw lines or through ReadAll. The fixture freezes the clock before it opens the sink,
 * so the time in a line is a constant that can be compared as text. Raw lines pin the exact bytes
 * written, while ReadAll pins what survives the round trip. A sink that was never opened is tested
 * apart from the fixture, since its events go to the log.
 */
#include "platform/services/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "support/TempDataDir.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

// A file that cannot be opened gives an empty vector, because the first getline fails. A last line
// without its newline is still returned, so a line count does not prove that the last line was
// ended.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected lines and WriterLine spell out this same time, so they must change together
        // with it.
        Clock::SetFixed(*Clock::Parse("2026-12-23 18:04:05"));
        ASSERT_TRUE(sink.Open(dir.Path()));
    }
    // The fixed clock is shared state: left in place, it would freeze time for whatever test runs
    // next.
    void TearDown() override { Clock::UseRealTime(); }

    // Declared before the sink and so destroyed after it: the directory object outlives the one
    // writing there.
    test::TempDataDir dir;
    Analytics sink;
};

TEST_F(AnalyticsTest, EachEventIsOneFlushedJsonLine) {
    sink.LogEvent("game_play");
    sink.LogEvent("game_win_level", {{"level_number", std::int64_t{5}}});
    // Read while the session is still open: nothing waits in a buffer.
    const auto lines = Lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"t":"2026-12-23 18:04:05","event":"game_play"})");
    EXPECT_EQ(lines[1], R"({"t":"2026-12-23 18:04:05","event":"game_win_level","params":{"level_number":5}})");
}

TEST_F(AnalyticsTest, ReadAllGivesBackNamesTimesAndTypedParameters) {
    sink.LogEvent("click_more_app");
    // 18:04:05 plus 90 seconds is the 18:05:35 expected of the second record.
    Clock::Advance(std::chrono::seconds(90));
    sink.LogEvent("click_more_app", {{"app_link", std::string("market://details?id=a\"b\\c")},
                                     {"level_number", std::int64_t{-12}},
                                     {"name", std::string("\xc3\xa9t\xc3\xa9")}});
    const auto records = Analytics::ReadAll(dir.Path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].event, "click_more_app");
    EXPECT_TRUE(records[0].params.empty());
    EXPECT_EQ(records[1].time, "2026-12-23 18:05:35");
    const AnalyticsParams expected = {{"app_link", std::string("market://details?id=a\"b\\c")},
                                      {"level_number", std::int64_t{-12}},
                                      {"name", std::string("\xc3\xa9t\xc3\xa9")}};
    EXPECT_EQ(records[1].params, expected);
}

TEST_F(AnalyticsTest, SessionsAppendToTheSameFile) {
    sink.LogEvent("game_play");
    sink.Close();
    // A second sink on the same directory stands for the next run; if Open truncated the file,
    // only game_lose would be left.
    Analytics next;
    ASSERT_TRUE(next.Open(dir.Path()));
    next.LogEvent("game_lose");
    const auto records = Analytics::ReadAll(dir.Path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].event, "game_play");
    EXPECT_EQ(records[1].event, "game_lose");
}

TEST_F(AnalyticsTest, BadNamesAreRefusedAndBadTextNeverThrows) {
    LogCapture log;
    sink.LogEvent("");
    // Only the nameless parameter is lost, not its event, so the three calls here leave two
    // records.
    sink.LogEvent("game_win", {{"", std::int64_t{1}}, {"level_number", std::int64_t{2}}});
    sink.LogEvent("watch_video", {{"note", std::string("\xff\xfe broken")}});
    EXPECT_TRUE(log.Contains("ANALYTICS: refused an event without a name"));
    EXPECT_TRUE(log.Contains("dropped a parameter without a name from event 'game_win'"));

    const auto records = Analytics::ReadAll(dir.Path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].params, (AnalyticsParams{{"level_number", std::int64_t{2}}}));
    EXPECT_EQ(records[1].event, "watch_video");
}

// The line the full JSON writer makes for an event: what every line must be,
// however it is written.
std::string WriterLine(std::string_view name, const AnalyticsParams& params) {
    // The ordered variant keeps insertion order, so "t" stays ahead of "event"; the default json
    // type would sort the keys.
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = "2026-12-23 18:04:05";
    line["event"] = std::string(name);
    if (!params.empty()) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        // The init capture gives the lambda its own name for k, as C++17 does not let a lambda
        // capture a structured binding directly.
        for (const auto& [k, v] : params) std::visit([&fields, &key = k](const auto& x) { fields[key] = x; }, v);
        line["params"] = std::move(fields);
    }
    // Indent -1 keeps the object on one line, false leaves valid UTF-8 unescaped, and replace
    // substitutes U+FFFD for broken bytes where the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST_F(AnalyticsTest, EveryTextGivesTheLineTheJsonWriterWouldWrite) {
    struct Case {
        const char* what;
        std::string name;
        AnalyticsParams params;
    };
    const std::vector<Case> cases = {
        {"plain", "game_win", {}},
        {"quotes and backslashes", "a\"b\\c", {{"k\"", std::string("v\\\"")}}},
        {"two- and four-byte UTF-8", "\xc3\xa9t\xc3\xa9", {{"emoji", std::string("\xf0\x9f\x8e\xb1 ok")}}},
        {"three-byte UTF-8", "\xe2\x82\xac", {{"n", std::int64_t{1}}}},
        {"control characters", "line\nbreak\t", {{"bell", std::string("\x07\x1f")}}},
        {"delete", "del\x7f", {}},
        {"broken bytes", "bad\xff", {{"note", std::string("\xfe\xc3")}}},
        {"overlong and surrogate forms", "\xc0\xaf", {{"s", std::string("\xed\xa0\x80")}}},
        {"a sequence cut short", "cut\xe2\x82", {}},
        {"numbers at the ends", "n", {{"max", std::numeric_limits<std::int64_t>::max()},
                                      {"min", std::numeric_limits<std::int64_t>::min()},
                                      {"zero", std::int64_t{0}}}},
        {"mixed, in key order", "mix", {{"b", std::string("x")}, {"a", std::int64_t{-3}}, {"c", std::string("")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file grows with each case, so the count is taken afresh; a raw newline let through
        // from the "control characters" name would add two lines instead of one.
        const size_t before = Lines(dir / "analytics.jsonl").size();
        if (c.params.empty()) sink.LogEvent(c.name);
        else sink.LogEvent(c.name, c.params);
        const auto lines = Lines(dir / "analytics.jsonl");
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), WriterLine(c.name, c.params));
    }
    // One whole-number parameter, as the end of a level logs it.
    const std::int64_t values[] = {5, -12, std::numeric_limits<std::int64_t>::min()};
    // The smallest value has no positive counterpart in 64 bits, so digits made by negating first
    // would come out wrong.
    for (std::int64_t v : values) {
        sink.LogEvent("game_win_level", "level_number", v);
        EXPECT_EQ(Lines(dir / "analytics.jsonl").back(), WriterLine("game_win_level", {{"level_number", v}}));
    }
    LogCapture log;
    sink.LogEvent("game_win_level", "", 3);
    EXPECT_TRUE(log.Contains("dropped a parameter without a name from event 'game_win_level'"));
    // With its one parameter dropped, this form still writes an empty "params" object, whereas an
    // event logged without parameters has no such key.
    EXPECT_EQ(Lines(dir / "analytics.jsonl").back(),
              R"({"t":"2026-12-23 18:04:05","event":"game_win_level","params":{}})");
}

TEST_F(AnalyticsTest, ReadAllSkipsATornLastLine) {
    sink.LogEvent("game_play");
    sink.Close();
    std::ofstream(dir / "analytics.jsonl", std::ios::app) << R"({"t":"2026-12-23 18:04:05","eve)";
    LogCapture log;
    const auto records = Analytics::ReadAll(dir.Path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(log.Contains("analytics.jsonl:2: not an event"));
}

TEST(AnalyticsClosed, EventsWithoutASessionGoToTheLogOnly) {
    test::TempDataDir dir;
    LogCapture log;
    // The minimum level is shared by the whole log, so it is saved here and put back once the
    // events are logged.
    const LogLevel before = Log::MinLevel();
    Log::SetMinLevel(LogLevel::Debug);
    Analytics sink;
    sink.LogEvent("game_play");
    sink.LogEvent("game_lose");
    Log::SetMinLevel(before);
    // Two events are logged but the notice appears once, so it is not repeated for each event.
    EXPECT_EQ(log.CountContaining("no analytics file is open"), 1);
    EXPECT_TRUE(log.Contains("\"event\":\"game_lose\""));
    EXPECT_TRUE(Analytics::ReadAll(dir.Path()).empty());
}

}  // namespace
}  // namespace bv
