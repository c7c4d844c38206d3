// Parsing level texts and "ball_starting" into the level record, and the
// refusal of broken content.
#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {
namespace {

class LevelParseTest : public PlaySceneFixture {
protected:
    // Builds a controller without opening the play scene, so each test must fill valueData, keys
    // or the starting-ball file itself before it calls a parser method.
    PlayGameControll* Controller() {
        GameObject* go = GameObject::Create("c", false);
        auto* c = go->AddComponent<PlayGameControll>();
        return c;  // inactive: only the parser is used
    }
};

// For "1,x,2,1 2,+3" the pieces "x" and "1 2" are dropped and the rest is reversed to 3, 2, 1.
// Zero codes stay in the list as cells but are left out of totalBricks, so "1,2,0" gives three
// keys and two bricks.
TEST_F(LevelParseTest, ListsAreReadFromTheLastElementAndBadElementsTakeNoCell) {
    struct Case {
        const char* codes;
        const char* numbers;
        std::vector<int> keys;
        std::vector<int> values;
        int totalBricks;
        int brickNumMax;
    };
    const Case cases[] = {
        {"1,2,0", "5,6,0", {0, 2, 1}, {0, 6, 5}, 2, 6},
        {" 3 ,\n4", "1,1", {4, 3}, {1, 1}, 2, 1},
        {"1,,2", "0,0", {2, 1}, {0, 0}, 2, 0},
        {"1,x,2,1 2,+3", "-4,0,-1", {3, 2, 1}, {-1, 0, -4}, 3, 0},
        {"11,22,25,0", "9,9,9,9", {0, 25, 22, 11}, {9, 9, 9, 9}, 3, 9},
        {"", "", {}, {}, 0, 0},
    };
    // One controller serves all cases, so each parse must also clear what the one before left. The
    // last case expects empty lists and zeros straight after a count of 3 and a maximum of 9.
    PlayGameControll* c = Controller();
    for (const Case& k : cases) {
        c->valueData = {k.codes, k.numbers};
        c->GetDataKeys();
        c->GetDataValues();
        EXPECT_EQ(c->keys, k.keys) << k.codes;
        EXPECT_EQ(c->values, k.values) << k.numbers;
        EXPECT_EQ(c->totalBricks, k.totalBricks) << k.codes;
        EXPECT_EQ(PlayGameControll::brickNumMax, k.brickNumMax) << k.numbers;
        // Addresses are compared, not contents: code that changes a cell through the static
        // pointer must change the controller's own record, which a copy would not do.
        EXPECT_EQ(PlayGameControll::keysDim, &c->keys) << "the static must name the same list";
        EXPECT_EQ(PlayGameControll::valuesDim, &c->values);
    }
}

// Codes 1 and 10 count as bricks. The codes 0, 11, 18 to 21, 23 and 24 do not, and the 10 in fifth
// place shows that the search goes past the leading zeros.
TEST_F(LevelParseTest, CheckKeysCountsOnlyBrickCodesAnywhereInTheRecord) {
    PlayGameControll* c = Controller();
    struct Case {
        std::vector<int> keys;
        bool any;
    };
    for (const Case& k : {Case{{18, 19, 20, 21, 24, 0}, false}, Case{{0, 0, 0, 0, 10}, true},
                          Case{{11, 0, 23}, false}, Case{{1}, true}, Case{{}, false}}) {
        c->keys = k.keys;
        // The parser did not run here, so the static pointer has to be aimed at this controller's
        // list by hand.
        PlayGameControll::keysDim = &c->keys;
        c->CheckKeys();
        EXPECT_EQ(c->checkKey, k.any);
    }
}

TEST_F(LevelParseTest, StartingBallsPerLevel) {
    PlayGameControll* c = Controller();
    // The second line ends in a carriage return and the third has spaces around its number.
    // Neither may change the value or make the line invalid.
    WriteBallStarting("10\n12\r\n 15 ");
    ASSERT_TRUE(c->ReadStartBalls());
    EXPECT_EQ(PlayGameControll::startBalls, (std::vector<int>{10, 12, 15}));
}

TEST_F(LevelParseTest, NinetyCellsFillTheGridWithTheirLowestNineRows) {
    PlayGameControll* c = Controller();
    std::string codes, numbers;
    // Counts down because the text starts with the highest cell. Each code is its row index plus
    // one, so cell 80 gets 9 and cell 81 gets 10, while each number equals its cell index and
    // exposes any shift.
    for (int i = 89; i >= 0; --i) {
        codes += std::to_string(i / 9 + 1) + (i ? "," : "");
        numbers += std::to_string(i) + (i ? "," : "");
    }
    c->valueData = {codes, numbers};
    c->GetDataKeys();
    c->GetDataValues();
    ASSERT_EQ(c->keys.size(), 90u);
    EXPECT_EQ(c->values[0], 0);
    EXPECT_EQ(c->values[80], 80);
    EXPECT_EQ(c->keys[81], 10) << "cells 81 to 89 are the row that enters first";
}

// Broken content never crashes: one log line naming the file and the fault,
// and the run is told to end (headless) instead of playing on.
class BrokenContentTest : public PlaySceneFixture {};

TEST_F(BrokenContentTest, EachFaultIsRefusedWithOneLineNamingFileAndFault) {
    struct Case {
        const char* name;
        // Runs after the SetUp of its own case, so it writes into that case's folder. It gets the
        // fixture as an argument and needs no capture.
        std::function<void(BrokenContentTest&)> write;
        int level;
        const char* says;
    };
    const Case cases[] = {
        {"missing level", [](BrokenContentTest& t) { t.WriteBallStarting("10\n10"); }, 2, "mapdata2"},
        {"no full stop", [](BrokenContentTest& t) { t.WriteBallStarting("10"); t.WriteLevel(1, "1,1,1"); }, 1,
         "mapdata1: no full stop"},
        {"short numbers", [](BrokenContentTest& t) { t.WriteBallStarting("10"); t.WriteLevel(1, "1,1,1.5,5"); }, 1,
         "fewer than"},
        {"bad ball line", [](BrokenContentTest& t) { t.WriteBallStarting("10\nten\n12"); t.WriteLevel(1, "1.1"); }, 1,
         "ball_starting: line 2"},
        {"empty ball line", [](BrokenContentTest& t) { t.WriteBallStarting("10\n\n12"); t.WriteLevel(1, "1.1"); }, 1,
         "ball_starting: line 2"},
        {"no balls", [](BrokenContentTest& t) { t.WriteBallStarting("10\n0\n12"); t.WriteLevel(1, "1.1"); }, 1,
         "ball_starting: line 2 gives 0 balls"},
        {"beyond last level", [](BrokenContentTest& t) { t.WriteBallStarting("10"); t.WriteLevel(2, "1.1"); }, 2,
         "no starting-ball line for level 2"},
        // Files that are not plain files are refused, never waited on or read without end.
        {"level text is a pipe",
         [](BrokenContentTest& t) {
             t.WriteBallStarting("10");
             // Opening a pipe for reading normally blocks until a writer appears, and none ever
             // does here. The type has to be checked first, or the test would hang instead of
             // failing.
             ASSERT_EQ(::mkfifo((t.levelsDir / "mapdata1").c_str(), 0600), 0);
         },
         1, "mapdata1 is a pipe, not a file"},
        {"level text is /dev/zero",
         [](BrokenContentTest& t) {
             t.WriteBallStarting("10");
             // The link must be followed to see what it leads to. /dev/zero never reaches an end
             // of file, so reading until the end would not return.
             std::filesystem::create_symlink("/dev/zero", t.levelsDir / "mapdata1");
         },
         1, "mapdata1 is a device, not a file"},
        {"level text is a folder",
         [](BrokenContentTest& t) {
             t.WriteBallStarting("10");
             std::filesystem::create_directory(t.levelsDir / "mapdata1");
         },
         1, "mapdata1 is a folder, not a file"},
        {"huge level text",
         [](BrokenContentTest& t) {
             t.WriteBallStarting("10");
             // The text is two bytes over the limit and otherwise has a full stop and one element
             // on each side, so its size is what gets it refused.
             t.WriteLevel(1, std::string(Resources::kMaxTextBytes, '1') + ".1");
         },
         1, "-byte limit"},
        {"starting balls are a pipe",
         [](BrokenContentTest& t) {
             ASSERT_EQ(::mkfifo((t.levelsDir / "ball_starting").c_str(), 0600), 0);
             // The level text is valid here, so the refusal can only come from the starting-ball
             // file.
             t.WriteLevel(1, "1.1");
         },
         1, "ball_starting is a pipe, not a file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        k.write(*this);
        // Capture starts just before the scene opens, so the count of "LEVEL: " lines covers this
        // case alone. A second line for the same fault would fail the test.
        LogCapture log;
        OpenPlay(k.level);
        EXPECT_EQ(log.CountContaining("LEVEL: "), 1) << log.Text();
        EXPECT_TRUE(log.Contains(k.says)) << log.Text();
        EXPECT_EQ(Runtime::Get().exitCode(), 3);
        // The controller must exist even after a refusal, and the next check reads through this
        // pointer.
        ASSERT_NE(PlayGameControll::instane, nullptr);
        EXPECT_FALSE(PlayGameControll::instane->endTurn) << "a refused level must not be playable";
    }
}

// Every shipped level follows the level syntax.
TEST(ShippedLevelsTest, EveryLevelParsesWithEqualListsAndOneStartLinePerLevel) {
    const std::filesystem::path dir = std::filesystem::path(BV_DEFAULT_ASSETS_DIR) / "levels";
    // Binary mode keeps the bytes as they are stored, so line ends are judged without translation
    // on any platform.
    std::ifstream ballsIn(dir / "ball_starting", std::ios::binary);
    std::string balls((std::istreambuf_iterator<char>(ballsIn)), {});
    ASSERT_FALSE(balls.empty());
    EXPECT_NE(balls.back(), '\n') << "no line feed after the last line";
    std::vector<std::string> lines;
    // Splits by hand to keep an empty last piece: "10\n" gives "10" and "", whereas std::getline
    // would give one line and hide the trailing line feed.
    for (size_t start = 0;;) {
        size_t nl = balls.find('\n', start);
        lines.push_back(balls.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const std::regex integer(R"(\s*[+-]?[0-9]+\s*)");
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], integer)) << "ball_starting line " << i + 1;

    // Counting stops at the first gap. With mapdata1, mapdata2 and mapdata4 it gives 2, and the
    // comparison with the number of starting lines then shows the difference.
    int levels = 0;
    while (std::filesystem::exists(dir / ("mapdata" + std::to_string(levels + 1)))) ++levels;
    // Without a lower bound, a wrong or empty folder would give zero levels and the loop below
    // would check nothing.
    EXPECT_GE(levels, 60);
    EXPECT_EQ(static_cast<int>(lines.size()), levels) << "one starting-ball line per level";

    const std::regex element(R"(\s*[+-]?[0-9]+\s*)");
    for (int n = 1; n <= levels; ++n) {
        std::ifstream in(dir / ("mapdata" + std::to_string(n)), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t stop = text.find('.');
        // This must end the test: npos + 1 wraps to 0, so both halves would become the whole text
        // and their counts would agree.
        ASSERT_NE(stop, std::string::npos) << "mapdata" << n;
        EXPECT_EQ(text.find('.', stop + 1), std::string::npos) << "mapdata" << n << ": one full stop only";
        // Returns the number of pieces between commas. A malformed piece is reported but still
        // counted, so one bad element does not also make the two lists look unequal. An empty list
        // yields one empty piece, which fails the pattern.
        auto count = [&](const std::string& list, bool codes) {
            int valid = 0;
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(',', start);
                std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                EXPECT_TRUE(std::regex_match(piece, element)) << "mapdata" << n << ": \"" << piece << "\"";
                if (codes) {
                    int code = std::atoi(piece.c_str());
                    // Stricter than the parser, which also takes codes such as 11, 22 and 25: a
                    // shipped level may use only the codes named here.
                    EXPECT_TRUE((code >= 0 && code <= 10) || (code >= 18 && code <= 21) || code == 24)
                        << "mapdata" << n << ": unknown code " << code;
                }
                ++valid;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            return valid;
        };
        const int codes = count(text.substr(0, stop), true);
        const int numbers = count(text.substr(stop + 1), false);
        EXPECT_EQ(codes, numbers) << "mapdata" << n;
        EXPECT_EQ(codes % 9, 0) << "mapdata" << n << ": whole rows";
        EXPECT_GE(codes, 81) << "mapdata" << n << ": at least the nine rows of the grid";
    }
}

}  // namespace
}  // namespace bv::test
