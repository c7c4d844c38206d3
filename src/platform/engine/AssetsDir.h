#pragma once
// Where the game's assets (levels, sprites, sounds, settings) are when the
// command line names no folder. In order, the first folder that holds
// "levels/ball_starting" and "config/settings.json":
//   1. <folder of the running binary>/../share/brickvolley   (an installed game,
//      wherever its prefix is: /usr, /usr/local, an extracted package)
//   2. the source tree the binary was built from              (a developer's build,
//      which must not pick up an installed copy's older assets)
//   3. <each folder of $XDG_DATA_DIRS>/brickvolley            (default /usr/local/share:/usr/share)
// When none holds them, the built-in folder is returned anyway, so the log names
// the folder the game looked in.
#include <filesystem>
#include <string_view>

namespace bv {

std::filesystem::path FindAssetsDir(const std::filesystem::path& binaryDir, std::string_view xdgDataDirs,
                                    const std::filesystem::path& builtIn);

// FindAssetsDir for this process: its own binary, $XDG_DATA_DIRS and the build's
// source tree. Worked out once.
const std::filesystem::path& DefaultAssetsDir();

}  // namespace bv
