/*
 * Keeps one constant table that ties each fuzz target's name to its function, and serves it whole
 * or one entry by name.
 */
#include "FuzzTargets.h"

#include "platform/engine/Log.h"

namespace bv::fuzz {
namespace {

// A target missing from this table can be neither listed nor found; if two entries shared a name,
// FindTarget would return the first.
constexpr Target kTargets[] = {
    {"level_text", &LevelText},
    {"ball_starting", &BallStarting},
    {"saved_board", &SavedBoard},
    {"stored_moment", &StoredMoment},
    {"owned_skins", &OwnedSkins},
    {"input_script_line", &InputScriptLine},
    {"settings_json", &SettingsJson},
    {"remote_settings_json", &RemoteSettingsJson},
    {"update_check_handler", &UpdateCheckHandler},
    {"device_address", &DeviceAddress},
    {"update_check_json", &UpdateCheckJson},
    {"more_app_json", &MoreAppJson},
    {"web_address", &WebAddress},
    {"downloaded_picture", &DownloadedPicture},
    {"service_request", &ServiceRequest},
    {"console_request", &ConsoleRequest},
    {"console_upload", &ConsoleUpload},
    {"remote_value", &RemoteValue},
    {"progress_snapshot", &ProgressSnapshotText},
};

}  // namespace

std::span<const Target> Targets() { return kTargets; }

// The match is exact and case-sensitive: "level" does not find "level_text". An unknown name gives
// null, so check before use; a found pointer refers into the static table and must not be freed.
const Target* FindTarget(std::string_view name) {
    for (const Target& t : kTargets)
        if (t.name == name) return &t;
    return nullptr;
}

// Swaps the process-wide log sink for one that drops each message, so it affects logging outside
// the targets too.
void Prepare() { Log::SetSink([](LogLevel, std::string_view) {}); }

}  // namespace bv::fuzz
