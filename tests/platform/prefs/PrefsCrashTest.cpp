// The store's promise under the harshest exit there is: a process killed with
// SIGKILL while writing keeps every write it had acknowledged, and a transaction
// cut off half-way leaves none of its writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsTransaction.h"
#include "support/KillableChild.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

// A forked writer on its own store, killed by the test.
class Writer : public test::KillableChild {
public:
    using Body = std::function<void(PlayerPrefs&, const Ack& ack)>;

    Writer(const std::filesystem::path& dataDir, const Body& body)
        : KillableChild([&](const Ack& ack) {
              PlayerPrefs prefs;
              if (!prefs.Open(dataDir)) _exit(2);
              body(prefs, ack);
          }) {}
};

std::string Key(char prefix, int i) { return prefix + std::to_string(i); }

TEST(PrefsCrash, EveryAcknowledgedWriteSurvivesSigkill) {
    test::TempDataDir dir;
    std::vector<int> acked;
    {
        Writer writer(dir.Path(), [](PlayerPrefs& prefs, const auto& ack) {
            for (int i = 0;; ++i) {
                prefs.SetInt(Key('k', i), i * 7);
                prefs.SetString(Key('s', i), "1,2," + std::to_string(i));
                ack(i);
            }
        });
        while (acked.size() < 400) {
            auto ack = writer.NextAck();
            ASSERT_TRUE(ack.has_value()) << "writer ended early";
            acked.push_back(*ack);
        }
        ASSERT_TRUE(writer.Kill());
        // Acknowledgements still in the pipe were made before the kill: they count too.
        while (auto ack = writer.NextAck()) acked.push_back(*ack);
    }

    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir.Path()));
    for (int i : acked) {
        ASSERT_EQ(prefs.GetInt(Key('k', i), -1), i * 7) << "acknowledged key " << i << " lost";
        ASSERT_EQ(prefs.GetString(Key('s', i)), "1,2," + std::to_string(i));
    }
    // A killed writer leaves a healthy file, not one that gets moved aside.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
}

struct CutCase {
    const char* name;
    bool killAfterCommit;
};

void PrintTo(const CutCase& cut, std::ostream* out) { *out << cut.name; }

class PrefsCrashCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PrefsCrashCut, TransactionLandsWholeOrNotAtAll) {
    test::TempDataDir dir;
    const bool afterCommit = GetParam().killAfterCommit;
    {
        Writer writer(dir.Path(), [afterCommit](PlayerPrefs& prefs, const auto& ack) {
            prefs.SetInt("j", 1);
            PrefsTransaction save(prefs);
            prefs.SetInt("f", 30);
            if (!afterCommit) ack(1);  // between the two writes
            prefs.SetString("h", "1,2,3");
            if (afterCommit) {
                save.Commit();
                ack(1);
            }
            pause();  // wait for the kill
        });
        ASSERT_EQ(writer.NextAck(), 1);
        ASSERT_TRUE(writer.Kill());
    }
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir.Path()));
    EXPECT_EQ(prefs.GetInt("j"), 1);  // committed before the transaction began
    EXPECT_EQ(prefs.HasKey("f"), afterCommit);
    EXPECT_EQ(prefs.HasKey("h"), afterCommit);
}

INSTANTIATE_TEST_SUITE_P(PrefsKill, PrefsCrashCut,
                         ::testing::Values(CutCase{"BetweenWrites", false}, CutCase{"AfterCommit", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsCrash, TransactionsKilledAtRandomNeverLandHalfWay) {
    test::TempDataDir dir;
    std::vector<int> committed;
    {
        Writer writer(dir.Path(), [](PlayerPrefs& prefs, const auto& ack) {
            for (int i = 0;; ++i) {
                PrefsTransaction save(prefs);
                prefs.SetInt(Key('a', i), i);
                prefs.SetString(Key('b', i), std::string(200, 'x'));
                save.Commit();
                ack(i);
            }
        });
        while (committed.size() < 300) {
            auto ack = writer.NextAck();
            ASSERT_TRUE(ack.has_value());
            committed.push_back(*ack);
        }
        ASSERT_TRUE(writer.Kill());
        while (auto ack = writer.NextAck()) committed.push_back(*ack);
    }
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(dir.Path()));
    for (int i : committed) ASSERT_TRUE(prefs.HasKey(Key('a', i)) && prefs.HasKey(Key('b', i))) << i;
    // Beyond the acknowledged ones, each pair is present whole or absent whole.
    const int last = committed.back();
    for (int i = last + 1; i < last + 1000; ++i)
        ASSERT_EQ(prefs.HasKey(Key('a', i)), prefs.HasKey(Key('b', i))) << "pair " << i << " landed half";
}

}  // namespace
}  // namespace bv
