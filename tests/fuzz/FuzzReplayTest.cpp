// Every seed and every finding of the fuzz targets, replayed through the same
// entries in the ordinary build: a finding that comes back fails here without
// clang or libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "platform/engine/Log.h"

namespace bv::test {
namespace {

const std::filesystem::path kFuzzDir = BV_FUZZ_DIR;

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace
}  // namespace bv::test

namespace bv::fuzz {
// Names the target in failure lines instead of dumping its bytes.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace bv::fuzz

namespace bv::test {
namespace {

class FuzzReplayTest : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplayTest, SeedsAndFindingsReplaySane) {
    const fuzz::Target& target = GetParam();
    const std::vector<std::filesystem::path> seeds = FilesIn(kFuzzDir / "corpus" / target.name);
    ASSERT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/" << target.name;
    std::vector<std::filesystem::path> inputs = seeds;
    for (const auto& f : FilesIn(kFuzzDir / "crashes" / target.name)) inputs.push_back(f);

    LogCapture quiet;  // readers log every bad input; the outcome is what counts here
    for (const auto& file : inputs) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(target.entry(ReadFile(file)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(fuzz::Targets().begin(), fuzz::Targets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FuzzTargetsTest, EverySeedFolderHasItsTarget) {
    for (const auto& entry : std::filesystem::directory_iterator(kFuzzDir / "corpus")) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(fuzz::FindTarget(entry.path().filename().string()), nullptr)
            << "fuzz/corpus/" << entry.path().filename().string() << " names no target";
    }
}

}  // namespace
}  // namespace bv::test
