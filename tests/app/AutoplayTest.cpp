// The autoplay bot through the real app: its statistics agree with what the
// game itself recorded, and it spends an owned skill when the lowest row
// would otherwise end the level.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/prefs/PlayerPrefs.h"
#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

nlohmann::json Dump(const ProcessResult& run) {
    auto j = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << run.out.substr(0, 300);
    return j;
}

int CountEvents(const std::filesystem::path& analytics, const std::string& name) {
    std::ifstream in(analytics);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_object() && e.value("event", "") == name) ++n;
    }
    return n;
}

TEST(AutoplayTest, CountsEachLevelEndOnceWhilePressingOn) {
    TempDir dir;
    // Long enough for several levels: the end panel stays up a moment after
    // each Next, which once counted the same win again.
    ProcessResult run = RunApp("--headless --autoplay --level 1 --seed 5 --frames 9000 --dump-state --data-dir " +
                               dir.path().string());
    ASSERT_EQ(run.code, 0);
    const auto j = Dump(run);
    const auto& a = j["autoplay"];
    const int wins = CountEvents(dir / "analytics.jsonl", "game_win");
    const int losses = CountEvents(dir / "analytics.jsonl", "game_lose");
    ASSERT_GE(wins, 3) << "the bot should clear the first levels";
    // The run may stop in the frame between a panel opening and the bot
    // seeing it; never may the bot count more ends than the game had.
    EXPECT_LE(a["levelsWon"].get<int>(), wins);
    EXPECT_GE(a["levelsWon"].get<int>(), wins - 1);
    EXPECT_LE(a["levelsLost"].get<int>(), losses);
    EXPECT_GE(a["levelsLost"].get<int>() + a["levelsWon"].get<int>(), wins + losses - 1);
}

TEST(AutoplayTest, PlaysOneLevelToItsEndAndReportsIt) {
    TempDir dir;
    ProcessResult run =
        RunApp("--headless --autoplay --level 3 --seed 2 --dump-state --data-dir " + dir.path().string());
    ASSERT_EQ(run.code, 0);
    const auto j = Dump(run);
    EXPECT_EQ(j["outcome"], "won");
    const auto& a = j["autoplay"];
    EXPECT_EQ(a["levelsWon"].get<int>(), 1);
    EXPECT_EQ(a["levelsLost"].get<int>(), 0);
    EXPECT_GE(a["volleysFired"].get<int>(), 1);
    EXPECT_GE(a["closestRows"].get<int>(), 1) << "an early level never comes close to the line";
    EXPECT_EQ(a["skillsUsed"].get<int>(), 0);
}

TEST(AutoplayTest, SpendsAnOwnedSkillWhenTheLowestRowCannotBeCleared) {
    TempDir dir;
    TempDir levels;
    // One level: a single 99 in the lowest row, far more than three balls can
    // take before the next advance brings it to the losing line.
    std::ostringstream codes, numbers;
    for (int cell = 80; cell >= 0; --cell) {
        const bool brick = cell == 4;
        codes << (brick ? 1 : 0) << (cell ? "," : "");
        numbers << (brick ? 99 : 0) << (cell ? "," : "");
    }
    std::ofstream(levels / "mapdata1") << codes.str() << "\n.\n" << numbers.str();
    std::ofstream(levels / "ball_starting") << "3";
    ProcessResult run = RunApp("--headless --autoplay --level 1 --seed 3 --dump-state --data-dir " +
                               dir.path().string() + " --levels " + levels.path().string());
    ASSERT_EQ(run.code, 0);
    const auto j = Dump(run);
    EXPECT_EQ(j["outcome"], "won") << "a skill clears the row the volley cannot";
    const auto& a = j["autoplay"];
    EXPECT_GE(a["skillsUsed"].get<int>(), 1);
    EXPECT_EQ(a["continuesTaken"].get<int>(), 0);
    EXPECT_EQ(j["autoplay"]["levelsWon"].get<int>(), 1);
}

TEST(AutoplayTest, NeverPressesASkillItDoesNotOwnThoughItCouldBuyIt) {
    // The same hopeless row, a purse that could buy every skill, and only the
    // stocks of the case: the bot spends what it owns and buys nothing.
    struct Case {
        const char* name;
        const char* owned;  // the one stock key holding 1, or "" for none
        int skillsUsed;
    };
    const Case cases[] = {{"only a rocket", "rocket_num", 1},
                          {"only a column removal", "destory_one", 1},
                          {"nothing", "", 0}};
    const char* stocks[] = {"rocket_num", "temp_add_ball_num", "destory_one", "move_up_one", "destory_two"};
    TempDir levels;
    std::ostringstream codes, numbers;
    for (int cell = 80; cell >= 0; --cell) {
        codes << (cell == 4 ? 1 : 0) << (cell ? "," : "");
        numbers << (cell == 4 ? 99 : 0) << (cell ? "," : "");
    }
    std::ofstream(levels / "mapdata1") << codes.str() << "\n.\n" << numbers.str();
    std::ofstream(levels / "ball_starting") << "3";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        {
            PlayerPrefs& prefs = PlayerPrefs::Instance();
            ASSERT_TRUE(prefs.Open(dir.path()));
            prefs.SetInt("brick_number", 100000);
            for (const char* key : stocks) prefs.SetInt(key, std::string_view(key) == k.owned ? 1 : 0);
            prefs.Close();
        }
        ProcessResult run = RunApp("--headless --autoplay --level 1 --seed 3 --dump-state --data-dir " +
                                   dir.path().string() + " --levels " + levels.path().string());
        ASSERT_EQ(run.code, 0);
        const auto j = Dump(run);
        EXPECT_EQ(j["autoplay"]["skillsUsed"].get<int>(), k.skillsUsed);
        // A win adds bricks; a purchase would take some.
        EXPECT_GE(j["prefs"]["brick_number"].get<int>(), 100000) << "the bot bought a skill";
        for (const char* key : stocks) EXPECT_EQ(j["prefs"][key].get<int>(), 0) << key;
    }
}

}  // namespace
}  // namespace bv::test
