#pragma once
// The service's log: one line per event on stderr, "SERVICE <level> <TAG>: message".
// Standard output carries only the ready line, so a parent can read it.
// Thread-safe: request handlers log from the listener's worker threads.
// Control bytes in a message (outside input echoed into it) are written as
// \xNN, so a line can neither be split nor carry terminal escapes.
#include <functional>
#include <string>
#include <string_view>

namespace bv::service {

void LogInfo(std::string_view tag, std::string_view message);
void LogWarning(std::string_view tag, std::string_view message);
void LogError(std::string_view tag, std::string_view message);

// The line as it is written (without the newline), for tests.
std::string FormatLogLine(std::string_view level, std::string_view tag, std::string_view message);
// Tests may watch every line (called under the log's lock, besides stderr);
// an empty function stops watching.
void SetLogWatcher(std::function<void(const std::string& line)> watcher);

}  // namespace bv::service
