/*
 * Checks the key-value store through its public calls, with a file behind it and without one. The
 * fixture tests write to a store in a temporary folder and often close and reopen it, so that what
 * they read must have come from disk. They cover exact round trips, defaults for absent or wrongly
 * typed keys, replacement, deletion and listing. The fallback tests use a store that was never
 * opened or failed to open, which must still serve reads from memory, and the shared instance.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "platform/engine/Log.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

class PrefsStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prefs.Open(dir.Path())); }

    // Closes and opens the same folder: what the next launch sees.
    void Reopen() {
        prefs.Close();
        ASSERT_TRUE(prefs.Open(dir.Path()));
    }

    test::TempDataDir dir;
    PlayerPrefs prefs;
};

TEST_F(PrefsStore, ValuesOfEachTypeSurviveReopening) {
    prefs.SetInt("brick_number", 1234);
    prefs.SetInt("min", std::numeric_limits<std::int32_t>::min());
    prefs.SetInt("max", std::numeric_limits<std::int32_t>::max());
    prefs.SetFloat("m", -2.71828f);
    prefs.SetFloat("n", -5.6f);
    prefs.SetString("have_ball_skin", "1,3,10");
    prefs.SetString("empty", "");
    // The explicit length 10 is needed: built from the bare literal, the string would stop at the
    // zero byte and hold just "a". The quotes, semicolon and dashes would upset SQL made by
    // pasting values into it.
    prefs.SetString("odd", std::string("a\0b\xc3\xa9'\";--", 10));
    Reopen();

    EXPECT_EQ(prefs.GetInt("brick_number"), 1234);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(prefs.GetFloat("m"), -2.71828f);  // exactly: a float goes through a double losslessly
    EXPECT_EQ(prefs.GetFloat("n"), -5.6f);
    EXPECT_EQ(prefs.GetString("have_ball_skin"), "1,3,10");
    // HasKey tells a stored empty text from an absent key; the read below must then return "" and
    // not the fallback.
    EXPECT_TRUE(prefs.HasKey("empty"));
    EXPECT_EQ(prefs.GetString("empty", "fallback"), "");
    EXPECT_EQ(prefs.GetString("odd"), std::string("a\0b\xc3\xa9'\";--", 10));
}

TEST_F(PrefsStore, MissingKeysAndWrongTypesGiveTheDefault) {
    prefs.SetInt("rocket_num", 0);
    prefs.SetFloat("m", 1.5f);
    prefs.SetString("h", "1,2,3");

    // A stored 0 is a value, not an absence.
    EXPECT_EQ(prefs.GetInt("rocket_num", 2), 0);
    EXPECT_EQ(prefs.GetInt("temp_add_ball_num", 2), 2);
    EXPECT_EQ(prefs.GetInt("nothing"), 0);
    EXPECT_EQ(prefs.GetFloat("nothing"), 0.f);
    EXPECT_EQ(prefs.GetString("nothing"), "");

    // No conversion between types: the float 1.5 is not cut to 1, and the text "1,2,3" is not
    // parsed as far as its first comma.
    EXPECT_EQ(prefs.GetInt("m", -1), -1);
    EXPECT_EQ(prefs.GetInt("h", -1), -1);
    EXPECT_EQ(prefs.GetFloat("rocket_num", 9.f), 9.f);
    EXPECT_EQ(prefs.GetString("rocket_num", "x"), "x");
    EXPECT_EQ(prefs.GetString("m", "x"), "x");
}

TEST_F(PrefsStore, WritingAKeyAgainReplacesValueAndType) {
    prefs.SetInt("d", 10);
    prefs.SetInt("d", 20);
    EXPECT_EQ(prefs.GetInt("d"), 20);
    prefs.SetString("d", "now text");
    EXPECT_EQ(prefs.GetInt("d", -1), -1);
    EXPECT_EQ(prefs.GetString("d"), "now text");
    // One entry after three writes of two types: a key has a single row, not one per type.
    EXPECT_EQ(prefs.AllEntries().size(), 1u);
}

TEST_F(PrefsStore, DeleteKeyAndDeleteAllLastAcrossReopening) {
    prefs.SetInt("b", 4);
    prefs.SetInt("j", 1);
    prefs.SetString("GDEV_ID", "abc");
    prefs.DeleteKey("j");
    // Deleting an absent key must do no harm; "b" is checked after the reopen.
    prefs.DeleteKey("never-there");
    Reopen();
    EXPECT_TRUE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("j"));
    EXPECT_EQ(prefs.GetInt("j", 7), 7);

    prefs.DeleteAll();
    Reopen();
    EXPECT_TRUE(prefs.AllEntries().empty());
    EXPECT_FALSE(prefs.HasKey("GDEV_ID"));
}

TEST_F(PrefsStore, AllEntriesListsEveryKeySortedWithItsTypeAndText) {
    // Written in the order have_ball_skin, m, b, so the sorted result cannot be mistaken for
    // insertion order.
    prefs.SetString("have_ball_skin", "1,4");
    prefs.SetFloat("m", 0.1f);
    prefs.SetInt("b", -3);
    const auto entries = prefs.AllEntries();
    // Fatal on purpose, because the lines below index the first three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "b");
    EXPECT_EQ(entries[0].type, PrefType::Int);
    EXPECT_EQ(entries[0].value, "-3");
    EXPECT_EQ(entries[1].key, "have_ball_skin");
    EXPECT_EQ(entries[1].type, PrefType::String);
    EXPECT_EQ(entries[1].value, "1,4");
    EXPECT_EQ(entries[2].key, "m");
    EXPECT_EQ(entries[2].type, PrefType::Float);
    // The float's own shortest text, not the double's 0.10000000149011612.
    EXPECT_EQ(entries[2].value, "0.1");
}

TEST_F(PrefsStore, OpenCreatesMissingFoldersAndTheFile) {
    // SetUp already opened the store on the outer folder, so it is closed before moving to the
    // nested one.
    prefs.Close();
    const auto nested = dir / "a" / "b";
    ASSERT_TRUE(prefs.Open(nested));
    EXPECT_EQ(prefs.FilePath(), nested / "prefs.sqlite");
    prefs.SetInt("b", 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(nested / "prefs.sqlite"));
}

TEST(PrefsFallback, ClosedStoreWorksInMemoryAndSaysSoOnce) {
    LogCapture log;
    PlayerPrefs prefs;
    prefs.SetInt("b", 3);
    prefs.SetString("h", "1,0");
    EXPECT_EQ(prefs.GetInt("b"), 3);
    EXPECT_EQ(prefs.GetString("h"), "1,0");
    EXPECT_FALSE(prefs.IsOpen());
    // Two writes and two reads ran without a file, yet the notice appears once.
    EXPECT_EQ(log.CountContaining("PREFS: no preferences file is open"), 1);
}

TEST(PrefsFallback, DataFolderThatIsAFileLeavesTheStoreInMemory) {
    test::TempDataDir dir;
    const auto blocker = dir / "not-a-folder";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Open meets it.
    std::ofstream(blocker) << "x";
    LogCapture log;
    PlayerPrefs prefs;
    EXPECT_FALSE(prefs.Open(blocker));
    EXPECT_TRUE(log.Contains("cannot create data folder"));
    prefs.SetInt("b", 2);
    EXPECT_EQ(prefs.GetInt("b"), 2);
    // The file that was in the way is untouched.
    std::ifstream in(blocker);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "x");
}

TEST(PrefsFallback, InstanceIsOneProcessWideStore) {
    test::TempDataDir dir;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    EXPECT_EQ(&prefs, &PlayerPrefs::Instance());
    ASSERT_TRUE(prefs.Open(dir.Path()));
    PlayerPrefs::Instance().SetInt("b", 9);
    // The shared instance outlives this test, so it has to let go of the folder before dir goes
    // out of scope. Reading through a second store then shows the value reached the file.
    prefs.Close();

    PlayerPrefs other;
    ASSERT_TRUE(other.Open(dir.Path()));
    EXPECT_EQ(other.GetInt("b"), 9);
}

}  // namespace
}  // namespace bv
