// How many inputs a second the three play-screen fuzz targets take: each
// input is a level text, a "ball_starting" or a saved board played on the
// real play screen for one volley. The seeds of fuzz/corpus/<target>/ are fed
// round after round for a few seconds per target, as libFuzzer would feed
// its mutations, through the same entries the fuzz programs call.
//   build/fuzz_play_bench [seconds per target]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

std::vector<std::string> Seeds(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.push_back(text.str());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3.0;
    bv::fuzz::Prepare();
    const std::filesystem::path corpus = std::filesystem::path(BV_FUZZ_DIR) / "corpus";
    for (const char* name : {"level_text", "ball_starting", "saved_board"}) {
        const bv::fuzz::Target* target = bv::fuzz::FindTarget(name);
        const std::vector<std::string> seeds = Seeds(corpus / name);
        if (!target || seeds.empty()) {
            std::fprintf(stderr, "fuzz_play_bench: no target or seeds for %s\n", name);
            return 1;
        }
        long runs = 0, broken = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        while (elapsed < seconds) {
            for (const std::string& input : seeds) {
                if (!target->entry(input).empty()) ++broken;
                ++runs;
            }
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("%-14s %6ld inputs in %.2f s, %ld broken\n", name, runs, elapsed, broken);
        std::printf("FIGURE fuzz_%s_execs_per_s %.1f\n", name, static_cast<double>(runs) / elapsed);
    }
    return 0;
}
