// A save cut off by SIGKILL at any moment leaves either the previous save or
// the new one, never a mix: "h" and "i" always have as many cells as each
// other and as the saved level's board, and "e" and "o" agree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/KillableChild.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// Each iteration saves a different level with a board whose size, codes and
// numbers follow from the level number alone, so any mix of two saves shows.
int CellsOf(int level) { return 9 * (1 + level % 13); }
int SlAdvanceOf(int level) { return level % 3 - 1; }
int CodeOf(int level) { return 1 + level % 10; }
int SavedCellsOf(int level) { return std::max(0, CellsOf(level) - 9 * SlAdvanceOf(level)); }

void FillFor(PlayGameControll& c, int level) {
    PlayGameControll::levelPlaying = level;
    PlayGameControll::totalBall = 3 * level;
    c.score = 10 * level;
    c.slAdvance = SlAdvanceOf(level);
    c.keys.assign(static_cast<size_t>(CellsOf(level)), CodeOf(level));
    c.values.assign(static_cast<size_t>(CellsOf(level)), 100 + level);
    PlayGameControll::keysDim = &c.keys;
    PlayGameControll::valuesDim = &c.values;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) out.push_back(piece);
    return out;
}

// A child that saves in a loop and acknowledges each finished save.
class Saver : public KillableChild {
public:
    explicit Saver(const std::filesystem::path& dataDir)
        : KillableChild([&](const Ack& ack) {
              if (!PlayerPrefs::Instance().Open(dataDir)) _exit(2);
              auto* c = GameObject::Create("PlayGameControll", false)->AddComponent<PlayGameControll>();
              for (int i = 0;; ++i) {
                  FillFor(*c, 1 + i % 60);
                  c->SaveGame();
                  ack(i);
              }
          }) {}
};

using SavedGameCrash = RuntimeFixture;

TEST_F(SavedGameCrash, KilledAtRandomTheSaveIsAlwaysWhole) {
    PlayerPrefs::Instance().Close();  // the children write; the test only reads between them
    std::mt19937 rng(20261223);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            Saver saver(dataDir());
            const int saves = std::uniform_int_distribution<int>(1, 40)(rng);
            for (int n = 0; n < saves; ++n) ASSERT_TRUE(saver.NextAck().has_value()) << "the saver ended early";
            usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
            ASSERT_TRUE(saver.Kill());
        }
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(dataDir()));
        const int level = prefs.GetInt("e");
        ASSERT_GE(level, 1) << "an acknowledged save is missing";
        EXPECT_EQ(prefs.GetInt("o"), level);
        EXPECT_EQ(prefs.GetInt("f"), 3 * level);
        EXPECT_EQ(prefs.GetInt("d"), 10 * level);
        const std::vector<std::string> codes = SplitCommas(prefs.GetString("h"));
        const std::vector<std::string> numbers = SplitCommas(prefs.GetString("i"));
        ASSERT_EQ(codes.size(), numbers.size()) << "\"h\" and \"i\" of different saves";
        ASSERT_EQ(static_cast<int>(codes.size()), SavedCellsOf(level)) << "the board is not level " << level << "'s";
        const size_t zeros = SlAdvanceOf(level) < 0 ? 9 : 0;
        for (size_t k = 0; k < codes.size(); ++k) {
            const bool filler = k >= codes.size() - zeros;
            ASSERT_EQ(codes[k], filler ? "0" : std::to_string(CodeOf(level))) << "cell " << k;
            ASSERT_EQ(numbers[k], filler ? "0" : std::to_string(100 + level)) << "cell " << k;
        }
    }
}

}  // namespace
}  // namespace bv::test
