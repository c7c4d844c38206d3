#pragma once
// The fuzz targets: each feeds one input through the game's own reader and
// returns what broke, or "" when the outcome is sane. A crash, a sanitizer
// report or an uncaught exception is the other kind of finding. Entries leave
// the process as they found it (runtime reset, clock on real time).
//
// The same entries serve the libFuzzer programs (built with BV_FUZZ) and the
// replay test of the normal build, which runs every file of
// fuzz/corpus/<name>/ and fuzz/crashes/<name>/ through them.
#include <span>
#include <string>
#include <string_view>

namespace bv::fuzz {

using Entry = std::string (*)(std::string_view input);

struct Target {
    std::string_view name;  // also the folder name under fuzz/corpus and fuzz/crashes
    Entry entry;
};

std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// Once per process before the first input: quiets the log (a reader that warns
// per bad piece would drown the fuzzer's own output).
void Prepare();

// The entries, one per reader.
std::string LevelText(std::string_view input);
std::string BallStarting(std::string_view input);
std::string SavedBoard(std::string_view input);
std::string StoredMoment(std::string_view input);
std::string OwnedSkins(std::string_view input);
std::string InputScriptLine(std::string_view input);
std::string SettingsJson(std::string_view input);
std::string RemoteSettingsJson(std::string_view input);
std::string UpdateCheckHandler(std::string_view input);
std::string DeviceAddress(std::string_view input);
std::string UpdateCheckJson(std::string_view input);
std::string MoreAppJson(std::string_view input);
std::string WebAddress(std::string_view input);
std::string DownloadedPicture(std::string_view input);
std::string ServiceRequest(std::string_view input);
std::string ConsoleRequest(std::string_view input);
std::string ConsoleUpload(std::string_view input);
std::string RemoteValue(std::string_view input);
std::string ProgressSnapshotText(std::string_view input);

}  // namespace bv::fuzz
