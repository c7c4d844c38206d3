/*
 * Builds an ordered list of candidate folders, tests each for two marker files and returns the
 * first match, with DefaultAssetsDir supplying the process's own values and keeping the answer for
 * the rest of the run.
 */
#include "platform/engine/AssetsDir.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace bv {
namespace {

bool HoldsAssets(const std::filesystem::path& dir) {
    // With an error_code, a missing or unreadable folder counts as no match instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / "levels" / "ball_starting", ec) &&
           std::filesystem::is_regular_file(dir / "config" / "settings.json", ec);
}

}  // namespace

std::filesystem::path FindAssetsDir(const std::filesystem::path& binaryDir, std::string_view xdgDataDirs,
                                    const std::filesystem::path& builtIn) {
    std::vector<std::filesystem::path> candidates;
    if (!binaryDir.empty()) candidates.push_back(binaryDir / ".." / "share" / "brickvolley");
    candidates.push_back(builtIn);
    // An unset or empty variable means the freedesktop default.
    if (xdgDataDirs.empty()) xdgDataDirs = "/usr/local/share:/usr/share";
    while (!xdgDataDirs.empty()) {
        // "/a:/b" yields "/a", then "/b"; without a colon, substr takes the whole rest and the
        // emptied view ends the loop.
        const std::size_t colon = xdgDataDirs.find(':');
        const std::filesystem::path dir(xdgDataDirs.substr(0, colon));
        xdgDataDirs = colon == std::string_view::npos ? std::string_view() : xdgDataDirs.substr(colon + 1);
        // Relative entries are invalid there and would depend on the working folder.
        if (dir.is_absolute()) candidates.push_back(dir / "brickvolley");
    }
    for (const auto& dir : candidates) {
        // Purely textual: "/usr/bin/../share/brickvolley" becomes "/usr/share/brickvolley", with
        // no symlink resolved.
        if (HoldsAssets(dir)) return dir.lexically_normal();
    }
    return builtIn;
}

const std::filesystem::path& DefaultAssetsDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const char* xdg = std::getenv("XDG_DATA_DIRS");
        // If the link can't be read, the empty path drops the candidate next to the binary.
        return FindAssetsDir(ec ? std::filesystem::path() : self.parent_path(), xdg ? xdg : "",
                             BV_DEFAULT_ASSETS_DIR);
    }();
    return dir;
}

}  // namespace bv
