/*
 * Turns the program's arguments into a CommandLine, or into one error text that quotes what was
 * wrong. ParseCommandLine walks the list once from left to right, and an option that takes a value
 * pulls the next argument along with it. Numbers go through ParseNumber and are stored in the
 * options only once they pass their range check. The first problem ends the walk, so the options
 * are complete only when the error is empty. The usage and help texts are fixed strings that share
 * nothing with the parser.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

#include "platform/physics/StepPool.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

// Accepts the text only when the whole of it is one decimal number that fits T. from_chars takes
// no leading space or plus sign, and no minus sign when T is unsigned, so " 5", "+5" and, for a
// seed, "-1" all fail.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end test rejects trailing text: "12a" stops at the a, one short of the end. Empty text
    // and a number too big for T are reported through ec.
    return ec == std::errc() && end == text.data() + text.size();
}

// A frame smaller than this shows nothing readable; larger ones exhaust memory.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 8192;

}  // namespace

// The string lasts as long as the program, so a caller may keep the pointer and must not free it.
// The text is written by hand: a renamed option has to be edited here as well.
const char* CommandLineUsage() {
    return "usage: brickvolley [--headless] [--data-dir DIR] [--levels DIR] [--seed N] [--level N] [--autoplay]\n"
           "                   [--input SCRIPT.jsonl] [--frames N] [--screenshot FILE.png] [--dump-state] [--summary]\n"
           "                   [--gallery] [--window WxH] [--now \"YYYY-MM-DD HH:MM:SS\"] [--endless]\n"
           "                   [--frame-times FILE] [--physics-threads N]";
}

const char* CommandLineHelp() {
    return "Brick Volley: aim from the launch line, fire a volley of balls into a nine-column board\n"
           "of numbered bricks and clear the level before a brick reaches the bottom.\n"
           "\n"
           "Options:\n"
           "  --headless             no window and no sound; fixed 1/60 s frames, repeatable for a seed\n"
           "                         and an input script (600 frames unless --frames or --autoplay)\n"
           "  --data-dir DIR         where the player's store and queues live\n"
           "                         (default $XDG_DATA_HOME/brickvolley)\n"
           "  --levels DIR           read the level files from DIR instead of the game's own\n"
           "  --seed N               seed the random generator\n"
           "  --level N              open the play screen on level N (0: the saved or newest level)\n"
           "  --autoplay             a bot plays\n"
           "  --input SCRIPT.jsonl   replay input, one JSON object a line, by frame number\n"
           "  --frames N             stop after N frames\n"
           "  --screenshot FILE.png  render the last frame to a PNG\n"
           "  --dump-state           print the game's state as JSON at exit\n"
           "  --gallery              the art review screen\n"
           "  --window WxH           the window's (or off-screen frame's) size in pixels\n"
           "  --now \"YYYY-MM-DD HH:MM:SS\"  start the game's clock at that local moment\n"
           "  --endless              an endless run instead of a level\n"
           "  --frame-times FILE     write each frame's timings to FILE\n"
           "  --physics-threads N    step a big volley's physics on up to N threads (0, the default: as many\n"
           "                         as the CPUs the game may use; 1: one thread); games play the same\n"
           "  --help                 print this text and exit\n"
           "  --version              print the version and exit\n"
           "\n"
           "Exit status: 0 on a normal end, 1 when the screenshot could not be written, 2 on a usage\n"
           "error (also a script line that cannot act), 3 on a content error.\n";
}

// Argument 0 is the program's own name and is skipped; an empty list gives the defaults and no
// error. An option given twice keeps its last value: "--level 3 --level 5" leaves 5.
CommandLineResult ParseCommandLine(std::span<const char* const> args) {
    CommandLineResult r;
    CommandLine& o = r.options;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Advances the loop's own i, captured by reference, so that the value is not read again as
        // an option. The next argument is taken as it stands, even when it starts with dashes:
        // "--levels --seed" sets the levels directory to "--seed".
        auto value = [&](std::string_view& out) {
            if (i + 1 >= args.size()) {
                r.error = std::string(a) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string_view v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--dump-state") {
            o.dumpState = true;
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--gallery") {
            o.gallery = true;
        } else if (a == "--endless") {
            o.endless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--data-dir") {
            if (!value(v)) return r;
            o.dataDir = v;
        } else if (a == "--levels") {
            if (!value(v)) return r;
            o.levelsDir = v;
        } else if (a == "--input") {
            if (!value(v)) return r;
            o.inputScript = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            o.screenshot = v;
        } else if (a == "--frame-times") {
            if (!value(v)) return r;
            o.frameTimes = v;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            // Needs no range check of its own: the field is an unsigned 64-bit number, so
            // ParseNumber already refuses a minus sign and anything above 2^64 - 1.
            if (!ParseNumber(v, o.seed)) {
                r.error = "--seed wants a non-negative integer, got \"" + std::string(v) + "\"";
                return r;
            }
            // Tells a seed of 0 that was asked for from the field's default of 0.
            o.seedGiven = true;
        } else if (a == "--level") {
            if (!value(v)) return r;
            int n = 0;
            // n is signed, so "-3" does parse and the test for below zero has to turn it down.
            if (!ParseNumber(v, n) || n < 0) {
                r.error = "--level wants a level number 0 or above, got \"" + std::string(v) + "\"";
                return r;
            }
            o.level = n;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            long long n = 0;
            if (!ParseNumber(v, n) || n < 0) {
                r.error = "--frames wants a frame count 0 or above, got \"" + std::string(v) + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--physics-threads") {
            if (!value(v)) return r;
            int n = 0;
            if (!ParseNumber(v, n) || n < 0 || n > kMaxPhysicsThreads) {
                r.error = "--physics-threads wants a thread count 0 to " + std::to_string(kMaxPhysicsThreads) +
                          ", got \"" + std::string(v) + "\"";
                return r;
            }
            // A given 0 stays distinct from an absent option, which leaves the optional empty.
            o.physicsThreads = n;
        } else if (a == "--window") {
            if (!value(v)) return r;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // The test for a missing x must come first: without one, x + 1 wraps to 0 and both
            // halves would be the whole text, so "540" would pass as 540x540. A second x fails
            // too, since "540x960x2" leaves "960x2" for the height. Both limits are inclusive.
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) ||
                w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide) {
                r.error = "--window wants WIDTHxHEIGHT in pixels, each " + std::to_string(kMinWindowSide) + " to " +
                          std::to_string(kMaxWindowSide) + ", got \"" + std::string(v) + "\"";
                return r;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--now") {
            if (!value(v)) return r;
            // Parsed here only to check it; the options keep the text, not the parsed moment.
            if (!Clock::Parse(v)) {
                r.error = "--now wants a local date and time as \"YYYY-MM-DD HH:MM:SS\", got \"" + std::string(v) + "\"";
                return r;
            }
            o.now = v;
        } else {
            r.error = "unknown option \"" + std::string(a) + "\"";
            return r;
        }
    }
    // Checked after the loop so that the order of the two options does not matter. The level is an
    // optional, so even "--level 0" counts as given and clashes.
    if (o.endless && o.level) r.error = "--endless and --level cannot be used together";
    return r;
}

}  // namespace bv
