// A whole session replayed from an input script through the real app: a level
// is lost with a rewarded video ready, the continue is taken, the level is
// won, the video bonus is watched and Next is pressed.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// One brick numbered 1 in the lowest-but-one row, rightmost slot: two volleys
// straight up miss it and let it reach the losing line.
std::string OneBrickLevel() {
    std::string codes, numbers;
    for (int row = 8; row >= 0; --row)
        for (int slot = 8; slot >= 0; --slot) {
            const bool brick = row == 1 && slot == 0;
            const bool last = row == 0 && slot == 0;
            codes += std::string(brick ? "1" : "0") + (last ? "" : ",");
            numbers += std::string(brick ? "1" : "0") + (last ? "" : ",");
        }
    return codes + "." + numbers;
}

std::string Aim(int frame, float x, float y) {
    std::string out;
    for (const char* phase : {"down", "drag", "up"})
        out += "{\"frame\":" + std::to_string(frame) + ",\"pointer\":\"" + phase + "\",\"x\":" + std::to_string(x) +
               ",\"y\":" + std::to_string(y) + "}\n";
    return out;
}

TEST(ScriptedSessionTest, LoseContinueWinTakeTheBonusAndGoOn) {
    TempDir dir;
    const auto levels = dir.path() / "levels";
    std::filesystem::create_directories(levels);
    std::ofstream(levels / "mapdata1") << OneBrickLevel();
    std::ofstream(levels / "mapdata2") << OneBrickLevel();
    std::ofstream(levels / "ball_starting") << "1\n1";
    const auto script = dir.path() / "session.jsonl";
    std::ofstream(script) << Aim(30, 0, 3)                            // a miss; the turn's end asks for a video
                          << Aim(400, 0, 3)                           // the brick reaches the losing line
                          << "{\"frame\":720,\"click\":\"ButtonContinue\"}\n"  // watch to continue
                          << Aim(2000, 0, 3)                          // after the rise: a miss, a new video
                          << Aim(2500, 4.4f, -1.61f)                  // straight at the brick: cleared
                          << "{\"frame\":3000,\"click\":\"WatchVideo\"}\n"     // the tripled bonus
                          << "{\"frame\":4200,\"click\":\"ButtonNext\"}\n";
    const auto data = dir.path() / "data";
    // The simulated networks fill nine loads in ten, drawn from the seed's
    // advert stream: with seed 2 both videos are ready when the script asks.
    ProcessResult run = RunApp("--headless --seed 2 --level 1 --frames 4400 --dump-state --levels " + levels.string() +
                               " --input " + script.string() + " --data-dir " + data.string());
    ASSERT_EQ(run.code, 0);
    auto j = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(j.is_object());

    EXPECT_EQ(j["controller"]["levelPlaying"], 2) << "Next opened level 2";
    EXPECT_EQ(j["prefs"]["b"], 2) << "the next level is unlocked";
    EXPECT_EQ(j["prefs"]["1"], 1) << "best stars of level 1 stored";
    // One star pays 10 bricks; the video bonus is three times that.
    EXPECT_EQ(j["profile"]["bricks"], 40);
    EXPECT_EQ(j["prefs"]["brick_number"], 40);

    std::vector<std::string> events;
    std::ifstream analytics(data / "analytics.jsonl");
    for (std::string line; std::getline(analytics, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_object()) events.push_back(e["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"game_play", "game_play_level", "game_out_of_move",
                                                "game_out_of_move_level", "watch_video", "game_win",
                                                "game_win_level", "game_play", "game_play_level"}));
}

}  // namespace
}  // namespace bv::test
