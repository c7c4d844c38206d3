#pragma once
// The bridge to the device's local-notification plug-in: static methods of a
// plug-in class, called by name with plain arguments ("setAppActivity",
// "startNotify", "cancelNotify", "cancelAllNotify"). On this desktop there is
// no plug-in: every call is appended as one JSON line to notifications.jsonl
// in the data folder, and logged:
//
//     {"t":"2026-12-23 10:00:00","class":"com.x.NotificationPlugin","call":"cancelNotify","args":[7]}
//
// "t" is the game clock's reading. Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bv {

// An argument as the plug-in receives it: a 32-bit int (booleans go as 1 and
// 0), a 64-bit int (millisecond delays) or a text.
using PluginArg = std::variant<std::int32_t, std::int64_t, std::string>;

struct PluginCall {
    std::string time;
    std::string pluginClass;
    std::string call;
    std::vector<PluginArg> args;
};

class NotificationPlugin {
public:
    static constexpr std::string_view kFileName = "notifications.jsonl";

    // Calls `method` of `pluginClass`. Where the file cannot be written the call
    // is still logged (a warning, once per run).
    static void CallStatic(std::string_view pluginClass, std::string_view method, const std::vector<PluginArg>& args);

    // The calls recorded in `dataDir`, in order (tests, tools). Lines that do
    // not read as a call are skipped.
    static std::vector<PluginCall> ReadRecorded(const std::filesystem::path& dataDir);
};

}  // namespace bv
