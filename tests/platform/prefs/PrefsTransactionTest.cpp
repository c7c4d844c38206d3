/*
 * Checks transactions on a preferences store from two sides: the store that writes reads back its
 * own values, and a second store opened on the same file shows what has been committed. The
 * fixture commits one baseline value that the rollback cases must return to. A transaction here
 * ends by Commit, by Rollback or by leaving its scope, and nested ones end innermost first. Two
 * cases differ: one runs on a store that was never opened, the other counts the heap blocks made
 * by repeated saves.
 */
#include "platform/prefs/PrefsTransaction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/engine/Log.h"
#include "platform/prefs/SqliteHeap.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

class PrefsTransactions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(prefs.Open(dir.Path()));
        prefs.SetInt("f", 30);
    }

    // What a second connection to the same file sees: only what was committed.
    std::optional<std::int32_t> CommittedInt(std::string_view key) {
        PlayerPrefs reader;
        EXPECT_TRUE(reader.Open(dir.Path()));
        // A missing key comes back as nullopt, so a write that never landed cannot be mistaken for
        // a stored 0.
        if (!reader.HasKey(key)) return std::nullopt;
        return reader.GetInt(key);
    }

    // Declared before prefs, so it is destroyed after it: the store ends while its directory
    // object still exists.
    test::TempDataDir dir;
    PlayerPrefs prefs;
};

TEST_F(PrefsTransactions, WritesLandOnlyAtCommit) {
    PrefsTransaction save(prefs);
    prefs.SetInt("f", 31);
    prefs.SetInt("e", 4);
    // Inside the transaction the writer sees its own writes; nobody else does yet.
    EXPECT_EQ(prefs.GetInt("f"), 31);
    EXPECT_EQ(CommittedInt("f"), 30);
    EXPECT_EQ(CommittedInt("e"), std::nullopt);

    EXPECT_TRUE(save.Commit());
    EXPECT_FALSE(save.IsActive());
    EXPECT_EQ(CommittedInt("f"), 31);
    EXPECT_EQ(CommittedInt("e"), 4);
}

TEST_F(PrefsTransactions, EndingWithoutCommitRollsEverythingBack) {
    {
        PrefsTransaction save(prefs);
        prefs.SetInt("f", 99);
        prefs.SetString("h", "1,2");
        // Deleting the key after changing it makes the rollback restore a removed entry, not just
        // an older value.
        prefs.DeleteKey("f");
    }
    EXPECT_EQ(prefs.GetInt("f"), 30);
    EXPECT_FALSE(prefs.HasKey("h"));
    EXPECT_EQ(CommittedInt("f"), 30);

    PrefsTransaction explicitRollback(prefs);
    prefs.SetInt("f", 98);
    explicitRollback.Rollback();
    EXPECT_EQ(prefs.GetInt("f"), 30);
    // Nothing is open any more, so this write commits on its own.
    prefs.SetInt("e", 1);
    EXPECT_EQ(CommittedInt("e"), 1);
}

TEST_F(PrefsTransactions, InnerCommitLandsOnlyWithTheOuterOne) {
    {
        PrefsTransaction outer(prefs);
        prefs.SetInt("d", 1);
        {
            PrefsTransaction inner(prefs);
            prefs.SetInt("g", 2);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(CommittedInt("g"), std::nullopt);
        {
            // Ends without a commit inside the open outer transaction, so only "o" is undone; "d"
            // and "g" stay pending for the outer commit.
            PrefsTransaction dropped(prefs);
            prefs.SetInt("o", 3);
        }
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(CommittedInt("d"), 1);
    EXPECT_EQ(CommittedInt("g"), 2);
    EXPECT_EQ(CommittedInt("o"), std::nullopt);

    {
        PrefsTransaction outer(prefs);
        PrefsTransaction inner(prefs);
        prefs.SetInt("d", 5);
        EXPECT_TRUE(inner.Commit());
    }  // the outer one rolls back what the inner one committed
    EXPECT_EQ(CommittedInt("d"), 1);
}

TEST_F(PrefsTransactions, SecondCommitAndCommitAfterCloseAreRefusedSafely) {
    LogCapture log;
    PrefsTransaction save(prefs);
    prefs.SetInt("f", 40);
    ASSERT_TRUE(save.Commit());
    EXPECT_FALSE(save.Commit());
    EXPECT_TRUE(log.Contains("PREFS: commit of a transaction that is not open"));

    // The first transaction has already ended, so this one is outermost. Closing the store
    // discards its 41, and the reopened file still holds the committed 40.
    PrefsTransaction orphan(prefs);
    prefs.SetInt("f", 41);
    prefs.Close();
    EXPECT_TRUE(log.Contains("closing with a transaction open"));
    EXPECT_FALSE(orphan.Commit());
    ASSERT_TRUE(prefs.Open(dir.Path()));
    EXPECT_EQ(prefs.GetInt("f"), 40);
}

TEST(PrefsTransactionFallback, WorksOnTheInMemoryStore) {
    PlayerPrefs prefs;
    prefs.SetInt("f", 1);
    {
        PrefsTransaction save(prefs);
        prefs.SetInt("f", 2);
    }
    EXPECT_EQ(prefs.GetInt("f"), 1);
    PrefsTransaction save(prefs);
    prefs.SetInt("f", 3);
    EXPECT_TRUE(save.Commit());
    EXPECT_EQ(prefs.GetInt("f"), 3);
}

TEST_F(PrefsTransactions, NestingPastThePreparedLevelsCommitsAndRollsBackAlike) {
    {
        // Declarators initialise left to right, so a is the outermost level and e the fifth.
        PrefsTransaction a(prefs), b(prefs), c(prefs), d(prefs), e(prefs);
        prefs.SetInt("f", 5);
        EXPECT_TRUE(e.Commit());
        prefs.SetInt("g", 4);
        d.Rollback();  // takes "g" and, with it, what the fifth level committed into it
        EXPECT_FALSE(prefs.HasKey("g"));
        EXPECT_EQ(prefs.GetInt("f"), 30);
        // With d and e ended, this write belongs to c and reaches the file only once c, b and a
        // have all committed.
        prefs.SetInt("h", 3);
        EXPECT_TRUE(c.Commit());
        EXPECT_TRUE(b.Commit());
        EXPECT_EQ(CommittedInt("h"), std::nullopt);
        EXPECT_TRUE(a.Commit());
    }
    EXPECT_EQ(CommittedInt("h"), 3);
    EXPECT_EQ(CommittedInt("f"), 30);
}

TEST_F(PrefsTransactions, ATurnsSaveRepeatedTakesNoNewMemoryFromTheHeap) {
    if (!InstallSqliteHeap()) GTEST_SKIP() << "SQLite had started before the first store opened";
    const std::string board(3000, '7');  // a saved board's size
    auto save = [&](int turn) {
        PrefsTransaction t(prefs);
        prefs.SetInt("f", turn);
        prefs.SetString("board", board);
        EXPECT_TRUE(t.Commit());
    };
    // Warm-up: the first five saves may take new blocks. The 55 that follow, turns 5 to 59, must
    // add none.
    for (int turn = 0; turn < 5; ++turn) save(turn);
    const long long made = SqliteHeapBlocksMade();
    for (int turn = 5; turn < 60; ++turn) save(turn);
    // Compared before CommittedInt opens another store, whose own allocations could change the
    // count.
    EXPECT_EQ(SqliteHeapBlocksMade(), made);
    EXPECT_EQ(CommittedInt("f"), 59);
}

}  // namespace
}  // namespace bv
