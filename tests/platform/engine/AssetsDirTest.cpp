#include "platform/engine/AssetsDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDataDir.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// An assets folder the finder accepts, or a decoy missing one of its two files.
void MakeAssets(const fs::path& dir, bool complete = true) {
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "config");
    std::ofstream(dir / "levels" / "ball_starting") << "1";
    if (complete) std::ofstream(dir / "config" / "settings.json") << "{}";
}

TEST(AssetsDirTest, InstalledBesideTheBinaryThenTheSourceTreeThenXdg) {
    test::TempDataDir root;
    const fs::path prefix = root / "usr";
    fs::create_directories(prefix / "bin");
    const fs::path builtIn = root / "src" / "assets";
    const fs::path xdgA = root / "xdg-a";
    const fs::path xdgB = root / "xdg-b";

    // No source tree (a package on another machine): a decoy without its
    // settings is passed over, a complete XDG folder is taken.
    MakeAssets(xdgA / "brickvolley", false);
    MakeAssets(xdgB / "brickvolley");
    const std::string xdg = "relative/share:" + xdgA.string() + "::" + xdgB.string();
    EXPECT_EQ(FindAssetsDir(prefix / "bin", xdg, builtIn), (xdgB / "brickvolley").lexically_normal());

    // A developer's build keeps its own tree's assets over an installed copy's.
    MakeAssets(builtIn);
    EXPECT_EQ(FindAssetsDir(prefix / "bin", xdg, builtIn), builtIn);

    // An installed game's own share folder wins over everything else.
    MakeAssets(prefix / "share" / "brickvolley");
    EXPECT_EQ(FindAssetsDir(prefix / "bin", xdg, builtIn), (prefix / "share" / "brickvolley").lexically_normal());
}

TEST(AssetsDirTest, NothingFoundNamesTheBuiltInFolder) {
    test::TempDataDir root;
    const fs::path builtIn = root / "missing";
    EXPECT_EQ(FindAssetsDir(root / "bin", "", builtIn), builtIn);
    EXPECT_EQ(FindAssetsDir(fs::path(), "/nonexistent-share", builtIn), builtIn);
}

TEST(AssetsDirTest, ThisBuildFindsItsOwnAssets) {
    // The test binary sits in the build folder, so the source tree's assets win.
    EXPECT_TRUE(fs::is_regular_file(DefaultAssetsDir() / "config" / "settings.json")) << DefaultAssetsDir();
}

}  // namespace
}  // namespace bv
