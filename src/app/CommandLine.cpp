#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

#include "platform/services/Clock.h"

namespace bv {
namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// A frame smaller than this shows nothing readable; larger ones exhaust memory.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 8192;

}  // namespace

const char* CommandLineUsage() {
    return "usage: brickvolley [--headless] [--data-dir DIR] [--levels DIR] [--seed N] [--level N] [--autoplay]\n"
           "                   [--input SCRIPT.jsonl] [--frames N] [--screenshot FILE.png] [--dump-state] [--summary]\n"
           "                   [--gallery] [--window WxH] [--now \"YYYY-MM-DD HH:MM:SS\"] [--endless]\n"
           "                   [--frame-times FILE]";
}

CommandLineResult ParseCommandLine(std::span<const char* const> args) {
    CommandLineResult r;
    CommandLine& o = r.options;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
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
            if (!ParseNumber(v, o.seed)) {
                r.error = "--seed wants a non-negative integer, got \"" + std::string(v) + "\"";
                return r;
            }
            o.seedGiven = true;
        } else if (a == "--level") {
            if (!value(v)) return r;
            int n = 0;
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
        } else if (a == "--window") {
            if (!value(v)) return r;
            const size_t x = v.find('x');
            int w = 0, h = 0;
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
    if (o.endless && o.level) r.error = "--endless and --level cannot be used together";
    return r;
}

}  // namespace bv
