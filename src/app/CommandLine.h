#pragma once
// The command line every test, bot and benchmark uses:
//   brickvolley [--headless] [--data-dir DIR] [--levels DIR] [--seed N]
//               [--level N] [--autoplay] [--input SCRIPT.jsonl] [--frames N]
//               [--screenshot FILE.png] [--dump-state] [--gallery]
//               [--window WxH] [--now "YYYY-MM-DD HH:MM:SS"] [--endless]
//               [--frame-times FILE] [--physics-threads N]
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bv {

struct CommandLine {
    bool headless = false;
    std::string dataDir;
    std::string levelsDir;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::optional<int> level;
    bool autoplay = false;
    std::string inputScript;
    std::optional<long long> frames;
    std::string screenshot;
    std::string frameTimes;  // file for each frame's work time, empty: none
    bool dumpState = false;
    bool summary = false;  // --summary: a few readable lines on how the run went
    bool gallery = false;
    // --window WxH: the window (headless: the off-screen frame) size in pixels.
    std::optional<int> windowWidth, windowHeight;
    // --now: the game clock's starting moment, as a stored-moment text.
    std::string now;
    bool endless = false;
    // --physics-threads N: threads a big volley's physics worlds step on
    // (0: as many as the CPUs the game may use, 1: the game's thread alone).
    std::optional<int> physicsThreads;
    bool help = false;
    bool version = false;
};

struct CommandLineResult {
    CommandLine options;
    std::string error;  // empty when the line parsed
};

CommandLineResult ParseCommandLine(std::span<const char* const> args);
const char* CommandLineUsage();
// What --help prints after the usage: every option, a line or two each (the man page is made from it).
const char* CommandLineHelp();

}  // namespace bv
