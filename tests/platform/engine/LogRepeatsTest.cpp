// A warning repeated word for word prints once, then one line with the count;
// different lines, and lines below warning level, print as they come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Log.h"

namespace bv {
namespace {

TEST(LogRepeats, ARepeatedWarningPrintsOnceWithACount) {
    LogCapture log;
    for (int i = 0; i < 100000; ++i) Log::Warning("PREFS", "key 'x' holds a malformed value");
    Log::Info("UI", "something else");
    EXPECT_EQ(log.CountContaining("holds a malformed value"), 1);
    EXPECT_TRUE(log.Contains("PREFS: the warning above repeated 99999 more times")) << log.Text();
    EXPECT_EQ(log.LineCount(), 3);

    // The count comes before the next different line, and each line counts alone.
    Log::Error("LEVEL", "a");
    Log::Error("LEVEL", "a");
    Log::Error("LEVEL", "b");
    Log::Warning("LEVEL", "a");
    EXPECT_EQ(log.CountContaining("LEVEL: a"), 2);
    EXPECT_EQ(log.CountContaining("LEVEL: the error above repeated 1 more time"), 1);
    const std::string& text = log.Text();
    EXPECT_LT(text.find("repeated 1 more time"), text.find("LEVEL: b"));
}

TEST(LogRepeats, InfoLinesAreNeverFolded) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) Log::Info("RENDER", "screenshot x.png");
    EXPECT_EQ(log.CountContaining("screenshot x.png"), 3);
    EXPECT_FALSE(log.Contains("repeated"));
}

// What an earlier test (or screen) left counting must not leak into a capture
// that starts later: the whole binary runs in one process.
TEST(LogRepeats, ACaptureStartsCleanOfRepeatsCountedBeforeIt) {
    const Log::Sink old = Log::SetSink([](LogLevel, std::string_view) {});  // an earlier listener
    for (int i = 0; i < 3; ++i) Log::Warning("ANALYTICS", "upload failed");  // one line, two counted
    {
        LogCapture log;
        Log::Warning("DEVICE", "something new");
        EXPECT_EQ(log.LineCount(), 1) << log.Text();
    }
    Log::SetSink([](LogLevel, std::string_view) {});
    Log::Warning("DEVICE", "the same text");
    {
        LogCapture next;
        Log::Warning("DEVICE", "the same text");
        EXPECT_EQ(next.CountContaining("DEVICE: the same text"), 1) << "its first line is its own, not a repeat";
        EXPECT_EQ(next.LineCount(), 1) << next.Text();
    }
    Log::SetSink(old);
}

// Lines are built in one kept buffer. A sink that logs while it is handed a
// line must still see that line whole, and each line holds only its own text,
// whatever the lengths before it (short, past the short-string size, past the
// buffer's first reserve).
TEST(LogRepeats, EachLineIsWholeWhenASinkLogsInTurnAndAfterLongerOnes) {
    const std::string longText(700, 'x');
    const struct {
        std::string outer, inner;
    } cases[] = {{"a", "b"}, {"an outer line past sixteen", "and an inner one also long"}, {longText, "short"},
                 {"short", longText}};
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        bool nested = false;
        const Log::Sink old = Log::SetSink([&](LogLevel, std::string_view line) {
            if (!nested && line.starts_with("OUTER")) {
                nested = true;
                Log::Info("INNER", c.inner);
                nested = false;
            }
            seen.emplace_back(line);  // read after the nested line was logged
        });
        Log::Info("OUTER", c.outer);
        Log::Info("AFTER", "x");
        Log::SetSink(old);
        const std::vector<std::string> want = {"INNER: " + c.inner, "OUTER: " + c.outer, "AFTER: x"};
        EXPECT_EQ(seen, want) << c.outer.size() << " then " << c.inner.size();
    }
    // A warning after a longer line still folds its repeats.
    LogCapture log;
    Log::Info("UI", longText);
    for (int i = 0; i < 3; ++i) Log::Warning("PREFS", "key 'y' is bad");
    EXPECT_EQ(log.CountContaining("key 'y' is bad"), 1);
    EXPECT_TRUE(log.Contains("PREFS: the warning above repeated 2 more times")) << log.Text();
}

}  // namespace
}  // namespace bv
