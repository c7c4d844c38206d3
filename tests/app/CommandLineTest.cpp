// The command line, the input script and the process's exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "support/AppProcess.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// Puts a program name in front, where argv[0] would stand, so the tests list only the flags
// themselves. The list is taken by value, so the insertion touches a copy and not the caller's
// case.
CommandLineResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "brickvolley");
    return ParseCommandLine(args);
}

// Gives one long command line and reads back the options. --endless is left out because it is
// refused together with --level; the next test covers both that clash and its use without a level.
TEST(CommandLineTest, EveryFlagParses) {
    auto r = Parse({"--headless", "--data-dir", "/tmp/d", "--levels", "/tmp/l", "--seed", "42", "--level", "3",
                    "--autoplay", "--input", "s.jsonl", "--frames", "120", "--screenshot", "a.png", "--dump-state",
                    "--gallery", "--window", "1080x2340", "--now", "2027-01-05 08:30:00",
                    "--frame-times", "t.txt", "--physics-threads", "3"});
    // Stops here on an error, because the options checked below only mean something after a
    // successful parse.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.windowWidth, 1080);
    EXPECT_EQ(r.options.windowHeight, 2340);
    EXPECT_EQ(r.options.now, "2027-01-05 08:30:00");
    const CommandLine& o = r.options;
    // seedGiven has no flag of its own: it must come out true because --seed was on the line.
    EXPECT_TRUE(o.headless && o.autoplay && o.dumpState && o.gallery && o.seedGiven);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.levelsDir, "/tmp/l");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.level, 3);
    EXPECT_EQ(o.inputScript, "s.jsonl");
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.frameTimes, "t.txt");
    EXPECT_EQ(o.physicsThreads, 3);
    EXPECT_FALSE(Parse({"--headless"}).options.physicsThreads) << "unset: as many as the CPUs allow";
    // 0 is the lowest count accepted: the next test has -1 and 17 refused.
    EXPECT_EQ(Parse({"--physics-threads", "0"}).options.physicsThreads, 0);
}

// Each message is matched by a fragment that names the flag, or quotes the unknown one, so the
// rest of its wording can change without touching this test.
TEST(CommandLineTest, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // The values are picked at the edges of the parser. "12x" starts with a valid number, so the
    // whole text has to be consumed; 1080x99999 has the right form but too large a height;
    // 2027-02-30 is well formed but no day of the calendar. A flag at the end of the line has no
    // value to take, which gets a message of its own.
    for (const Case& c : {Case{{"--frames"}, "--frames needs a value"},
                          Case{{"--frames", "-3"}, "--frames wants"},
                          Case{{"--frames", "12x"}, "--frames wants"},
                          Case{{"--level", "-1"}, "--level wants"},
                          Case{{"--seed", "abc"}, "--seed wants"},
                          Case{{"--window", "1080"}, "--window wants"},
                          Case{{"--window", "0x1920"}, "--window wants"},
                          Case{{"--window", "1080x99999"}, "--window wants"},
                          Case{{"--window", "axb"}, "--window wants"},
                          Case{{"--now", "2027-02-30 10:00:00"}, "--now wants"},
                          Case{{"--now", "tomorrow"}, "--now wants"},
                          Case{{"--frame-times"}, "--frame-times needs a value"},
                          Case{{"--physics-threads"}, "--physics-threads needs a value"},
                          Case{{"--physics-threads", "-1"}, "--physics-threads wants"},
                          Case{{"--physics-threads", "17"}, "--physics-threads wants"},
                          Case{{"--physics-threads", "two"}, "--physics-threads wants"},
                          Case{{"--what"}, "unknown option \"--what\""},
                          Case{{"--endless", "--level", "3"}, "--endless and --level"}}) {
        auto r = Parse(c.args);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    EXPECT_EQ(Parse({"--level", "0"}).options.level, 0) << "level 0 means no level chosen";
    // --endless clashes with a chosen level, not with the bot.
    EXPECT_TRUE(Parse({"--endless", "--autoplay"}).options.endless);
}

// Adds nothing to RuntimeFixture. TEST_F takes its suite name from the fixture class, so this
// gives the script tests a suite of their own.
class InputScriptTest : public RuntimeFixture {};

TEST_F(InputScriptTest, ParsesEveryEventKindSortedByFrame) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse("{\"frame\":90,\"click\":\"Pause\"}\n"
                        "# a comment\n\n"
                        "{\"frame\":30,\"pointer\":\"down\",\"x\":0.5,\"y\":2}\n"
                        "{\"frame\":100,\"key\":\"back\"}\n"
                        "{\"frame\":120,\"slider\":0.25}\n",
                        "s", error))
        << error;
    // Six lines go in and four events come out: the "#" line and the empty one are skipped without
    // an error.
    ASSERT_EQ(s.events().size(), 4u);
    // Frame 30 stands after frame 90 in the text, so finding it at index 0 shows that the events
    // are ordered by frame and not by line.
    EXPECT_EQ(s.events()[0].frame, 30);
    EXPECT_EQ(s.events()[0].event.kind, InputEvent::Kind::Pointer);
    EXPECT_TRUE(s.events()[0].event.inWorldUnits);
    EXPECT_EQ(s.events()[0].event.position, Vector2(0.5f, 2));
    EXPECT_EQ(s.events()[1].event.target, "Pause");
    EXPECT_EQ(s.events()[2].event.kind, InputEvent::Kind::BackKey);
    EXPECT_FLOAT_EQ(s.events()[3].event.value, 0.25f);
}

// Checks three things for every bad line: the script is refused, the message gives file and line,
// and no event is kept.
TEST_F(InputScriptTest, ABadLineIsRefusedWithItsLineNumber) {
    struct Case {
        const char* line;
        const char* says;
    };
    // 1e39 is a valid JSON number and fits a double, but the largest float is about 3.4e38, so it
    // must be caught before it is narrowed. For the unknown key "escape" the test looks for
    // "shift+tab", one of the accepted names, so the message has to list what would have worked.
    for (const Case& c : {Case{"not json", "not valid JSON"},
                          Case{"{\"click\":\"A\"}", "\"frame\""},
                          Case{"{\"frame\":-1,\"click\":\"A\"}", "\"frame\""},
                          Case{"{\"frame\":1,\"pointer\":\"hover\",\"x\":0,\"y\":0}", "\"pointer\""},
                          Case{"{\"frame\":1,\"pointer\":\"down\",\"x\":0}", "\"x\" and \"y\""},
                          Case{"{\"frame\":1,\"pointer\":\"down\",\"x\":1e39,\"y\":0}", "within float range"},
                          Case{"{\"frame\":1,\"slider\":2}", "\"slider\""},
                          Case{"{\"frame\":1,\"key\":\"escape\"}", "\"shift+tab\""},
                          Case{"{\"frame\":1,\"key\":7}", "\"key\" must be one of"},
                          Case{"{\"frame\":1,\"window\":\"wide\"}", "\"window\""},
                          Case{"{\"frame\":1,\"window\":\"0x960\"}", "\"window\""},
                          Case{"{\"frame\":1}", "no event"}}) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(std::string("{\"frame\":0,\"key\":\"back\"}\n") + c.line, "script.jsonl", error));
        EXPECT_NE(error.find("script.jsonl:2: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(s.events().empty());
    }
}

ProcessResult RunExe(const std::string& args) { return RunApp(args); }

TEST(AppProcessTest, HeadlessRunWithDumpStatePrintsOneJsonObjectAndExitsZero) {
    TempDir dir;
    ProcessResult r = RunExe("--headless --frames 120 --seed 3 --dump-state --data-dir " + dir.path().string());
    ASSERT_EQ(r.code, 0);
    // With exceptions turned off, bad input yields a discarded value that is not an object, so the
    // next check fails with the output shown. Stray text around the JSON would fail the parse too,
    // so standard output must hold the one object and nothing else.
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["frame"], 120);
    EXPECT_TRUE(j.contains("scene"));
    EXPECT_TRUE(j.contains("prefs"));
}

TEST(AppProcessTest, TheSameSeedReplaysTheSameGame) {
    // Each run gets a new data folder, so progress saved by one cannot change the next and the
    // seed is the only difference in play.
    auto run = [](const char* seed) {
        TempDir dir;
        ProcessResult r = RunExe(std::string("--headless --autoplay --level 9 --frames 6000 --dump-state --seed ") +
                                 seed + " --data-dir " + dir.path().string());
        EXPECT_EQ(r.code, 0);
        auto j = nlohmann::json::parse(r.out, nullptr, false);
        // Keeps only the parts that describe the game, as an array of three. Output that does not
        // parse becomes null.
        return j.is_object() ? nlohmann::json{j["controller"], j["board"], j["autoplay"]} : nlohmann::json{};
    };
    const auto first = run("9");
    // Needed before the comparison: two failed runs would both be null and would count as equal.
    ASSERT_FALSE(first.is_null());
    EXPECT_EQ(run("9"), first);
    EXPECT_NE(run("10"), first) << "a different seed plays differently";
}

TEST(AppProcessTest, FrameTimesFileHasOneLineOfPhaseTimesPerFrame) {
    TempDir dir;
    const auto file = dir.path() / "times.txt";
    ProcessResult r = RunExe("--headless --level 1 --seed 3 --frames 30 --data-dir " + dir.path().string() +
                             " --frame-times " + file.string());
    ASSERT_EQ(r.code, 0);
    std::ifstream in(file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "frame update_ms physics_ms draw_ms present_ms total_ms moving_bodies physics_steps work_ms vsync");
    // Serves both as the frame number due on the next line, starting at 0, and, after the loop, as
    // the number of lines read.
    long long expected = 0;
    int steps = 0;
    for (std::string line; std::getline(in, line); ++expected) {
        std::istringstream fields(line);
        long long frame = -1;
        double update = -1, physics = -1, draw = -1, present = -1, total = -1;
        int moving = -1, frameSteps = -1, vsync = -1;
        double work = -1;
        ASSERT_TRUE(fields >> frame >> update >> physics >> draw >> present >> total >> moving >> frameSteps >> work >>
                    vsync)
            << line;
        // Headless: nothing waits for a display, and the work is the whole frame but present.
        EXPECT_EQ(vsync, 0) << line;
        EXPECT_NEAR(work, update + physics + draw, 0.0021) << line;
        EXPECT_TRUE(frameSteps == 0 || frameSteps == 1) << "a 1/60 s frame holds at most one 1/50 s step: " << line;
        steps += frameSteps;
        EXPECT_EQ(frame, expected);
        EXPECT_TRUE(update >= 0 && physics >= 0 && draw >= 0 && present >= 0 && moving >= 0) << line;
        EXPECT_NEAR(total, update + physics + draw + present, 0.01) << line;
    }
    EXPECT_EQ(expected, 30);
    EXPECT_GE(steps, 24) << "half a second of game time is 25 fixed steps";
    // 30 frames of 1/60 s make 0.5 s, and 0.5 / 0.02 = 25 steps. 24 passes as well, for a run that
    // ends just short of its last step; 26 would mean that time was counted twice.
    EXPECT_LE(steps, 25);
    // A file that cannot be written is a usage error, not a silent run.
    EXPECT_EQ(RunExe("--headless --frames 1 --data-dir " + dir.path().string() + " --frame-times " +
                     (dir.path() / "no" / "such" / "t.txt").string())
                  .code,
              2);
}

// Runs the game through the shell with `prefix` before it (a limit, a trap),
// bounded in time, collecting standard output and error together.
ProcessResult RunShell(const std::string& prefix, const std::string& args) {
    // The prefix is pasted straight into the command, so a non-empty one has to end with its own
    // semicolon. Limits and ignored signals set there belong to the shell and are inherited by the
    // game it starts. If the game hangs, timeout ends it and returns 124, a code no test here
    // expects.
    ProcessResult r;
    const std::string cmd = prefix + " timeout 60 " + std::string(BV_EXE_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    // The loop above has read to the end of the output first. Closing the pipe earlier could break
    // the game's writes and change the very result under test.
    const int status = pclose(p);
    // The exit status can only be read after a normal exit; any other ending becomes -1, which
    // matches none of the expected codes.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The search goes on one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST(AppProcessTest, AFrameTimesWriteThatFailsFailsTheRunWithALine) {
    TempDir dir;
    const auto file = dir.path() / "times.txt";
    // The file may not grow past a few dozen kilobytes (the run writes far more); the
    // signal that limit sends is ignored, so the writes fail as on a full disk.
    ProcessResult r = RunShell("trap '' XFSZ; ulimit -f 64;", "--headless --level 1 --seed 3 --frames 3000 --data-dir " +
                                                                  dir.path().string() + " --frame-times " + file.string());
    // 1 and not 2: the file could be opened and the run began, so this is a failed run and not a
    // usage error.
    EXPECT_EQ(r.code, 1) << r.out;
    // Many lines are still to be written once the limit is reached, yet the failure may be
    // reported only once.
    EXPECT_EQ(CountOf(r.out, "--frame-times: writing " + file.string() + " failed"), 1) << r.out;
}

TEST(AppProcessTest, AFullDiskFoldsTheFailedSavesIntoALineAndACount) {
    TempDir dir;
    // The store's journal may not grow past a few dozen kilobytes: after the first
    // few, every save of the bot's levels fails as on a full disk.
    ProcessResult r = RunShell("trap '' XFSZ; ulimit -f 64;", "--headless --autoplay --level 3 --seed 1 --frames 6000 "
                                                                  "--data-dir " + dir.path().string());
    // Unlike a failed --frame-times file, saves that cannot be written do not fail the run; the
    // game plays on.
    EXPECT_EQ(r.code, 0) << r.out;
    const int saves = CountOf(r.out, "SAVE: the saved game of level");
    const int commits = CountOf(r.out, "PREFS: committing a transaction failed");
    // Without this the upper bounds below would also hold for a run in which no save failed at
    // all.
    ASSERT_GE(saves + commits, 1) << "the limit must make saves fail:\n" << r.out;
    EXPECT_LE(saves, 1) << r.out;
    EXPECT_LE(commits, 1) << r.out;
    EXPECT_LE(CountOf(r.out, "more save(s) could not be written"), 2) << r.out;
}

TEST(AppProcessTest, APipeOrADeviceWhereTheGameWritesIsRefusedWithOneLine) {
    TempDir dir;
    const auto data = dir.path() / "data";
    std::filesystem::create_directories(data);
    for (const char* name : {"analytics.jsonl", "notifications.jsonl", "times.fifo"})
        ASSERT_EQ(::mkfifo((name == std::string("times.fifo") ? dir.path() / name : data / name).c_str(), 0644), 0);
    // Nobody reads the pipes: opening one for writing the ordinary way would hang for ever.
    ProcessResult run = RunShell("", "--headless --frames 30 --data-dir " + data.string());
    // A pipe in place of one of the game's own logs costs a message but not the run. The loop
    // below expects the opposite for a path named on the command line: exit code 2.
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(CountOf(run.out, (data / "analytics.jsonl").string() + " is a pipe, not a file"), 1) << run.out;
    EXPECT_EQ(CountOf(run.out, (data / "notifications.jsonl").string() + " is a pipe, not a file"), 1) << run.out;

    // /dev/full opens normally and fails only when written to, so code 2 shows that the target is
    // refused for its kind, before any frame time is written.
    for (const std::string& target : {(dir.path() / "times.fifo").string(), std::string("/dev/full")}) {
        SCOPED_TRACE(target);
        ProcessResult r = RunShell("", "--headless --frames 30 --data-dir " + data.string() + " --frame-times " + target);
        EXPECT_EQ(r.code, 2) << r.out;
        // The text stops at "is a" because the word after it differs between a pipe and a device.
        EXPECT_EQ(CountOf(r.out, "--frame-times: " + target + " is a"), 1) << r.out;
    }
}

TEST(AppProcessTest, DumpTakenWhileAimingShowsWhereTheAimLineAndGhostBallEnd) {
    // Level 1: one brick in the middle column, row 3; the aim goes straight up at it.
    TempDir dir;
    std::filesystem::create_directories(dir / "levels");
    std::string keys, numbers;
    for (int cell = 80; cell >= 0; --cell) {
        // Cell 3 * 9 + 4 = 31 is row 3, column 4 of the nine columns 0 to 8. The file lists cells
        // from 80 down to 0, so this brick comes after 49 other values.
        keys += cell == 3 * 9 + 4 ? "1" : "0";
        numbers += cell == 3 * 9 + 4 ? "9" : "0";
        // The comma operator puts both appends under the one condition, so neither list ends with
        // a comma after cell 0.
        if (cell) keys += ",", numbers += ",";
    }
    std::ofstream(dir / "levels" / "mapdata1") << keys << "." << numbers;
    std::ofstream(dir / "levels" / "ball_starting") << "5";
    std::ofstream(dir / "aim.jsonl") << "{\"frame\":100,\"pointer\":\"down\",\"x\":0,\"y\":2}\n"
                                        "{\"frame\":102,\"pointer\":\"drag\",\"x\":0,\"y\":3}\n";
    const std::string common = "--headless --level 1 --seed 5 --dump-state --data-dir " + dir.path().string() +
                               " --levels " + (dir / "levels").string();
    // The script has no "up" event and the run stops at frame 110, eight frames after the drag, so
    // the state is dumped with the pointer still held.
    ProcessResult held = RunExe(common + " --frames 110 --input " + (dir / "aim.jsonl").string());
    ASSERT_EQ(held.code, 0);
    auto j = nlohmann::json::parse(held.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << held.out;
    ASSERT_TRUE(j["aim"].is_object()) << j["aim"];
    // The brick's lower face is at y = -0.5 - 0.5; a ball's centre touches it 0.15 lower.
    EXPECT_NEAR(j["aim"]["end"][0].get<double>(), 0.0, 1e-3);
    EXPECT_NEAR(j["aim"]["end"][1].get<double>(), -1.15, 1e-3);
    // The ghost ball marks the ball's centre at the moment of contact, which is the very point
    // where the line ends.
    EXPECT_EQ(j["aim"]["ghost"], j["aim"]["end"]);

    ProcessResult idle = RunExe(common + " --frames 90");
    ASSERT_EQ(idle.code, 0);
    auto k = nlohmann::json::parse(idle.out, nullptr, false);
    ASSERT_TRUE(k.is_object()) << idle.out;
    EXPECT_TRUE(k["aim"].is_null()) << "no preview without a held pointer";
}

TEST(AppProcessTest, UsageErrorsExitNonZero) {
    EXPECT_EQ(RunExe("--frames").code, 2);
    EXPECT_EQ(RunExe("--no-such-flag").code, 2);
    // A new, empty folder makes it certain that the two paths below do not exist.
    TempDir dir;
    // This flag and the next parse without error; the trouble shows only when the path is used.
    // The exit code is still 2, as for a malformed command line.
    EXPECT_EQ(RunExe("--headless --input " + (dir.path() / "missing.jsonl").string()).code, 2);
    EXPECT_EQ(RunExe("--headless --levels " + (dir.path() / "nowhere").string()).code, 2);
}

TEST(AppProcessTest, InputsThatAreNotPlainFilesAreRefusedAndAFailedScreenshotFailsTheRun) {
    TempDir dir;
    const std::string data = " --headless --frames 2 --data-dir " + (dir.path() / "data").string();
    const auto pipe = dir.path() / "script.jsonl";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string args;
        int code;
    };
    // The codes separate two kinds of failure: 2 for an input refused before play, 1 for a run
    // whose screenshot could not be written. The last case writes into a folder that exists, which
    // shows that the failures above come from their targets and not from taking a screenshot
    // headless.
    const Case cases[] = {
        {"a folder as the script", "--input " + dir.path().string(), 2},
        {"a pipe as the script", "--input " + pipe.string(), 2},  // would wait for a writer for ever
        {"/dev/zero as the script", "--input /dev/zero", 2},      // would never end
        {"a screenshot to a full device", "--screenshot /dev/full", 1},
        {"a screenshot into a folder that does not exist", "--screenshot " + (dir.path() / "no/x.png").string(), 1},
        {"a screenshot that can be written", "--screenshot " + (dir.path() / "x.png").string(), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(RunExe(k.args + data).code, k.code);
    }
    // Exit code 0 alone would not prove that anything was written. If the file is missing,
    // file_size throws, and that fails the test too.
    EXPECT_GT(std::filesystem::file_size(dir.path() / "x.png"), 0u);
}

}  // namespace
}  // namespace bv::test
