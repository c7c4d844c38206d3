// Checked reads of stored values: type, finiteness, range and length are
// checked where the value is read; a bad value logs one line per key however
// often it is read. A store that refuses writes says so once, with a count.
#include "platform/prefs/CheckedPrefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

// Members are destroyed in reverse order, so prefs goes before the folder its file lives in. A
// failed Open in SetUp is fatal, and gtest then skips the test body.
class CheckedPrefs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prefs.Open(dir.Path())); }
    test::TempDataDir dir;
    PlayerPrefs prefs;
};

TEST_F(CheckedPrefs, EachBadValueGivesTheFallbackAndOneLine) {
    prefs.SetInt("i", 7);
    prefs.SetInt("low", -1);
    prefs.SetString("itext", "7");
    prefs.SetFloat("f", 1.5f);
    prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
    // Finite, since the largest float is about 3.4e38, so this value passes the finiteness check
    // and can fail only on the range.
    prefs.SetFloat("far", 3e38f);
    prefs.SetInt("fint", 1);
    prefs.SetString("t", "abc");
    // One byte over the limit of 10 used below, the smallest length that must be refused.
    prefs.SetString("long", std::string(11, 'x'));
    prefs.SetFloat("tfloat", 2.0f);

    // Both results are held as double so int and float reads share one table. The float values
    // used, 1.5 and 0.25, are exact in binary, so comparing with EXPECT_EQ is sound.
    struct Case {
        const char* key;
        double got;
        double want;
        const char* says;  // empty: no line
    };
    // Must exist before the table: the checked reads run, and log, while the array is being
    // initialised.
    LogCapture log;
    const Case cases[] = {
        {"i", double(ReadCheckedInt(prefs, "i", 0, 0, 10)), 7, ""},
        {"absent", double(ReadCheckedInt(prefs, "absent", 3, 0, 10)), 3, ""},
        {"low", double(ReadCheckedInt(prefs, "low", 3, 0, 10)), 3, "holds -1, outside 0..10"},
        {"itext", double(ReadCheckedInt(prefs, "itext", 3, 0, 10)), 3, "holds a text, not an int"},
        {"f", ReadCheckedFloat(prefs, "f", 0, -2, 2), 1.5, ""},
        {"inf", ReadCheckedFloat(prefs, "inf", 0.25f, -2, 2), 0.25, "not a finite float"},
        {"far", ReadCheckedFloat(prefs, "far", 0.25f, -2, 2), 0.25, "outside"},
        {"fint", ReadCheckedFloat(prefs, "fint", 0.25f, -2, 2), 0.25, "holds an int, not a float"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(k.got, k.want);
        // The quotes are part of the search, so 'i' does not also count lines about 'inf' or
        // 'itext'.
        const int lines = log.CountContaining("'" + std::string(k.key) + "'");
        EXPECT_EQ(lines, *k.says ? 1 : 0) << log.Text();
        if (*k.says) {
            EXPECT_TRUE(log.Contains(k.says)) << log.Text();
        }
    }
    EXPECT_EQ(ReadCheckedText(prefs, "t", "d", 10), "abc");
    EXPECT_EQ(ReadCheckedText(prefs, "long", "d", 10), "d");
    EXPECT_EQ(ReadCheckedText(prefs, "tfloat", "d", 10), "d");
    EXPECT_TRUE(log.Contains("'long' holds 11 bytes of text, over the 10-byte limit"));

    // Read again and again (a value read every frame): still one line each.
    for (int i = 0; i < 50; ++i) {
        ReadCheckedInt(prefs, "low", 3, 0, 10);
        // The stored 7 passed 0..10 in the table and logged nothing; against 0..5 it fails, so its
        // single line comes from this loop.
        ReadCheckedInt(prefs, "i", 0, 0, 5);
        ReadCheckedFloat(prefs, "inf", 0, -2, 2);
    }
    EXPECT_EQ(log.CountContaining("'low'"), 1);
    EXPECT_EQ(log.CountContaining("'i'"), 1) << "another range is another problem, said once";
    EXPECT_EQ(log.CountContaining("'inf'"), 1);
}

TEST_F(CheckedPrefs, AStoreThatRefusesWritesSaysSoOnceAndCountsTheRest) {
    // Stored before the triggers exist, so there is a good value to read back after the refusals.
    prefs.SetInt("b", 1);
    {
        // Another program makes the table refuse every change.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "prefs.sqlite").c_str(), &db), SQLITE_OK);
        // Two triggers, so that neither adding a row nor changing one gets through.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, "
                               "'read-only'); END; CREATE TRIGGER refuse_update BEFORE UPDATE ON prefs BEGIN "
                               "SELECT RAISE(ABORT, 'read-only'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    LogCapture log;
    for (int i = 0; i < 500; ++i) prefs.SetInt("k" + std::to_string(i % 7), i);
    EXPECT_EQ(log.CountContaining("could not write"), 1) << log.Text();
    EXPECT_EQ(prefs.GetInt("b"), 1) << "what was stored is still read";
    // The count is checked only after Close: 500 refused writes less the one already reported
    // leaves 499.
    prefs.Close();
    EXPECT_TRUE(log.Contains("499 more write(s) could not be kept")) << log.Text();
    EXPECT_LE(log.LineCount(), 3);
}

}  // namespace
}  // namespace bv
