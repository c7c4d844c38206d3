// How a run begins and how the screen is fitted, through the real program:
// a fresh install goes straight into level 1, a returning player lands on the
// home map; --window gives a phone-shaped frame, --now sets the game clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/AppProcess.h"
#include "support/TempDataDir.h"

namespace bv::test {
namespace {

// Launches the real program without a window and checks the state it dumps: the open scene, the
// home map, the stored prefs and the screen size. A test keeps one data folder for all its
// launches, so each launch sees what earlier ones stored and their order matters: the first in an
// empty folder starts level 1, and later ones without --level open the home map. When a run fails,
// Dump marks the test as failed and returns an empty object.
nlohmann::json Dump(const std::string& args) {
    ProcessResult r = RunApp("--headless --seed 2 --dump-state " + args);
    EXPECT_EQ(r.code, 0) << args;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << r.out.substr(0, 400);
    return j.is_object() ? j : nlohmann::json::object();
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& file) {
    // A PNG has 8 signature bytes, then the first chunk's length and type in 4 bytes each, so the
    // width is at 16 and the height at 20. A missing file leaves the zeros, which match no window
    // size.
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // The numbers are stored with the high byte first: 00 00 04 38 is 4 * 256 + 56 = 1080.
    // Widening to uint32_t before the shift keeps a high byte from overflowing int.
    auto be = [&](int at) { return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(LaunchFlowTest, AFreshInstallStartsLevelOneThenComesHomeAfterwards) {
    TempDataDir data;
    const std::string dir = " --data-dir " + data.path().string();
    nlohmann::json first = Dump("--frames 30" + dir);
    EXPECT_EQ(first["scene"]["index"], 1) << "no map full of locks on the very first launch";
    EXPECT_EQ(first["controller"]["levelPlaying"], 1);
    EXPECT_EQ(first["prefs"]["b"], 1);
    EXPECT_NE(first["panels"].dump().find("tutorial"), std::string::npos) << first["panels"].dump();
    EXPECT_EQ(first["exit"], nullptr);

    // The arguments are the same as before, so the different scene comes from what the first
    // launch stored.
    nlohmann::json second = Dump("--frames 30" + dir);
    EXPECT_EQ(second["scene"]["index"], 2) << "from then on the home screen";
    ASSERT_TRUE(second.contains("home"));
    // The map starts at level 1, so level n is entry n - 1.
    const nlohmann::json& level1 = second["home"]["map"][0];
    EXPECT_EQ(level1["level"], 1);
    EXPECT_EQ(level1["locked"], false);
    EXPECT_EQ(level1["highlight"], true);
    EXPECT_EQ(second["home"]["map"][1]["locked"], true);
}

TEST(LaunchFlowTest, ANarrowPhoneShowsTheWholeBoardWidthAndWiderWindowsLetterbox) {
    TempDataDir data;
    const std::string dir = " --data-dir " + data.path().string();
    struct Case {
        const char* window;
        int logicalW, logicalH;
        double orthographicSize;
    };
    // The first size works out as 5.4 * 2340 / 1080 = 11.7. At 9:16 the half width is 9.6 * 1080 /
    // 1920 = 5.4 as well, so both show the same board width. In the window 1600 wide the game
    // keeps 1080 columns, which leaves 520 for the bars.
    const Case cases[] = {
        {"1080x2340", 1080, 2340, 5.4 * 2340 / 1080},  // exactly 5.4 units each side of the centre
        {"1080x1920", 1080, 1920, 9.6},               // 9:16 keeps the scene value
        {"1600x1920", 1080, 1920, 9.6},               // wider: a 9:16 frame with bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const std::string shot = (data.path() / "shot.png").string();
        nlohmann::json j = Dump(std::string("--level 3 --frames 5 --window ") + c.window + " --screenshot " + shot + dir);
        EXPECT_EQ(j["screen"]["width"], c.logicalW);
        EXPECT_EQ(j["screen"]["height"], c.logicalH);
        EXPECT_NEAR(j["screen"]["orthographicSize"].get<double>(), c.orthographicSize, 1e-4);
        const std::string w(c.window);
        // The picture covers the whole window, bars included, so its width is 1600 in the last
        // case although the logical width stays 1080.
        const auto [pw, ph] = PngSize(shot);
        EXPECT_EQ(std::to_string(pw) + "x" + std::to_string(ph), w) << "the frame has the window's size";
    }
}

TEST(LaunchFlowTest, WinningLevelOneLightsItsStarsAndTheNextLevel) {
    TempDataDir data;
    const std::string dir = " --data-dir " + data.path().string();
    // A new player: the first launch plays level 1 (the bot plays it to its end).
    nlohmann::json played = Dump("--autoplay --seed 3" + dir);
    ASSERT_EQ(played["outcome"], "won") << "the bot wins level 1";
    nlohmann::json home = Dump("--frames 5" + dir);
    ASSERT_EQ(home["scene"]["index"], 2);
    const nlohmann::json& map = home["home"]["map"];
    EXPECT_EQ(map[0]["level"], 1);
    // The stars on the map must agree with the count stored under the level's number.
    EXPECT_EQ(map[0]["stars"], played["prefs"]["1"]);
    EXPECT_GE(map[0]["stars"].get<int>(), 1);
    EXPECT_EQ(map[0]["highlight"], false);
    EXPECT_EQ(map[1]["level"], 2);
    EXPECT_EQ(map[1]["locked"], false);
    EXPECT_EQ(map[1]["highlight"], true);
    // Winning opens one level and no more: the highlight moves from level 1 to level 2, and level
    // 3 stays locked.
    EXPECT_EQ(map[2]["locked"], true);
}

TEST(LaunchFlowTest, NowSetsTheClockTheSignInStores) {
    TempDataDir data;
    const std::string dir = " --data-dir " + data.path().string();
    // This launch uses up the start in level 1, so the next ones open on the home screen, where
    // the sign-in button can be clicked.
    Dump("--frames 5" + dir);  // the first launch
    const std::string script = (data.path() / "signin.jsonl").string();
    // The first click opens the sign-in and the second, two frames later, claims the day. The same
    // script serves both dates.
    std::ofstream(script) << "{\"frame\":3,\"click\":\"HomeSignIn\"}\n{\"frame\":5,\"click\":\"SignInGet\"}\n";
    nlohmann::json j = Dump("--frames 8 --now \"2027-03-01 09:00:00\" --input " + script + dir);
    const std::string stored = j["prefs"]["LastSignTime"].get<std::string>();
    // 16 characters reach as far as the minutes, so seconds that pass during the run do not
    // matter.
    EXPECT_EQ(stored.substr(0, 16), "2027-03-01 09:00") << stored;
    const nlohmann::json& s = j["home"]["signIn"];
    EXPECT_EQ(s["SignDays"], 1);
    EXPECT_EQ(s["whichDayLiang"], 0);
    EXPECT_EQ(s["claimed"], nlohmann::json::array({1}));
    EXPECT_EQ(j["prefs"]["rocket_num"], 4);

    // Two days on, day 2 is up for claiming.
    j = Dump("--frames 8 --now \"2027-03-03 09:01:00\" --input " + script + dir);
    // The date moved on by two days but the count goes from 1 to 2: it counts claims, not calendar
    // days.
    EXPECT_EQ(j["home"]["signIn"]["SignDays"], 2);
    EXPECT_EQ(j["prefs"]["brick_number"], 100);
}

}  // namespace
}  // namespace bv::test
