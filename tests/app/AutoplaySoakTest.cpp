// The bot plays the shipped levels one after another through the real app:
// every volley must end and no ball may ever leave the board.
#include <gtest/gtest.h>


#include <nlohmann/json.hpp>

#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs the same bot several times slower: a shorter soak
// there (still across several levels, continues and skills); the release
// build plays the long one.
constexpr int kTurns = 200;
#else
constexpr int kTurns = 2000;
#endif

TEST(AutoplaySoakTest, TwoThousandTurnsOverTheShippedLevelsAllEndAndLoseNoBall) {
    TempDir dir;
    // About 300 frames a turn early on and 550 once the bot is into the tall
    // levels, with a margin: the run stops at the frame budget.
    const long long frames = static_cast<long long>(kTurns) * 700;
    ProcessResult run = RunApp("--headless --autoplay --level 1 --seed 11 --frames " + std::to_string(frames) +
                               " --dump-state --data-dir " + dir.path().string());
    ASSERT_EQ(run.code, 0);
    auto j = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(j.is_object());
    const auto& a = j["autoplay"];
    EXPECT_GE(a["volleysFired"].get<int>(), kTurns);
    EXPECT_LE(a["volleysFired"].get<int>() - a["volleysEnded"].get<int>(), 1) << "only the last may still fly";
    EXPECT_EQ(a["volleysTooLong"].get<int>(), 0) << "a volley ran past two minutes";
    EXPECT_EQ(a["ballsRescued"].get<int>(), 0) << "a ball got through a wall, a brick or the bottom";
    EXPECT_GT(a["levelsWon"].get<int>(), 0);
}

}  // namespace
}  // namespace bv::test
