/*
 * Moves an unreadable preferences database to a free, time-stamped name beside it, so that a new
 * one can be created at the old path. The database file goes first. Its "-wal" and "-shm"
 * companions follow only once that rename has worked, which keeps them beside a database that
 * could not be moved.
 */
#include "platform/prefs/PrefsRecovery.h"

#include <chrono>
#include <ctime>
#include <string>

#include "platform/engine/Log.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "PREFS";
constexpr int kMaxNameTries = 1000;

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Appends to the whole file name, because SQLite names its companions that way; the path operator
// "/" would start a new folder level instead.
std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
    return std::filesystem::path(file.string() + std::string(suffix));
}

// Does not follow links, so a dangling link still counts as a taken name. A status error other
// than "not found" also counts as existing.
bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::optional<std::filesystem::path> MovePrefsFileAside(const std::filesystem::path& file) {
    const std::string base = ".corrupt-" + UtcStamp();
    std::filesystem::path target;
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        std::string suffix = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        target = WithSuffix(file, suffix);
        // A leftover "-wal" also rules a name out, or the moved database would be paired with a
        // journal that is not its own.
        if (!Exists(target) && !Exists(WithSuffix(target, "-wal"))) break;
        // An empty target after the loop means that every try was taken.
        target.clear();
    }
    if (target.empty()) {
        Log::Error(kTag, "cannot find a free name to move '" + file.string() + "' aside");
        return std::nullopt;
    }

    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        Log::Error(kTag, "cannot move unreadable '" + file.string() + "' aside: " + ec.message());
        return std::nullopt;
    }
    for (std::string_view companion : {"-wal", "-shm"}) {
        const auto from = WithSuffix(file, companion);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(target, companion), ec);
        if (ec) {
            // A journal left behind could be replayed into the new store: remove it.
            Log::Error(kTag, "cannot move '" + from.string() + "' aside (" + ec.message() + "); removing it");
            std::filesystem::remove(from, ec);
        }
    }
    return target;
}

}  // namespace bv
