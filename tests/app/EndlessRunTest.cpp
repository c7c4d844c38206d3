// Endless runs through the real app: the headless form plays a run to its
// end with the bot, and the best score and turn outlive the process.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/prefs/PlayerPrefs.h"
#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"
#include "turn/EndlessRun.h"

namespace bv::test {
namespace {

nlohmann::json Launch(const TempDir& dir, const std::string& extra) {
    ProcessResult r = RunApp("--headless --dump-state --data-dir " + dir.path().string() + " " + extra);
    EXPECT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << r.out.substr(0, 300);
    return j;
}

TEST(EndlessRunTest, BestScoreAndTurnAreKeptAcrossLaunchesAndNeverLowered) {
    TempDir dir;
    const auto first = Launch(dir, "--endless --autoplay --seed 3");
    const auto& e1 = first["endless"];
    ASSERT_TRUE(e1["over"].get<bool>()) << "the bot plays the run to the losing line";
    const int score = e1["lastScore"].get<int>(), turn = e1["turn"].get<int>();
    EXPECT_GT(score, 0);
    EXPECT_GT(turn, 9) << "the first row alone takes nine advances to reach the line";
    EXPECT_EQ(e1["bestScore"].get<int>(), score);
    EXPECT_EQ(e1["bestTurn"].get<int>(), turn);
    EXPECT_EQ(first["prefs"][EndlessRun::kBestScoreKey].get<int>(), score);
    // A run on a fresh data folder leaves the levels' progress unwritten, so
    // the next launch is still a first one (level 1 and its tutorial).
    EXPECT_FALSE(first["prefs"].contains("b")) << "a run unlocks no level";
    EXPECT_FALSE(first["prefs"].contains("1")) << "nor earns stars";
    EXPECT_EQ(first["autoplay"]["endlessRuns"].get<int>(), 1);

    // Bests above anything the next run reaches must survive it unchanged.
    {
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        ASSERT_TRUE(prefs.Open(dir.path()));
        prefs.SetInt(EndlessRun::kBestScoreKey, score * 10 + 1000);
        prefs.SetInt(EndlessRun::kBestTurnKey, turn + 100);
        prefs.Close();
    }
    const auto second = Launch(dir, "--endless --autoplay --seed 4");
    EXPECT_TRUE(second["endless"]["over"].get<bool>());
    EXPECT_GT(second["endless"]["lastScore"].get<int>(), 0);
    EXPECT_EQ(second["endless"]["bestScore"].get<int>(), score * 10 + 1000);
    EXPECT_EQ(second["endless"]["bestTurn"].get<int>(), turn + 100);

    // A launch that plays no run reads them back as stored, and, no level
    // having been played yet, opens level 1 as a first launch does.
    const auto third = Launch(dir, "--frames 5");
    EXPECT_EQ(third["scene"]["name"], "Play");
    EXPECT_EQ(third["controller"]["levelPlaying"].get<int>(), 1);
    EXPECT_EQ(third["prefs"][EndlessRun::kBestScoreKey].get<int>(), score * 10 + 1000);
    EXPECT_EQ(third["prefs"][EndlessRun::kBestTurnKey].get<int>(), turn + 100);
}

}  // namespace
}  // namespace bv::test
