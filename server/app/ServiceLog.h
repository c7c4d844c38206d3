#pragma once
// The service's log: one line per event on stderr, "SERVICE <TAG>: message".
// Standard output carries only the ready line, so a parent can read it.
// Thread-safe: request handlers log from the server's worker threads.
#include <string_view>

namespace bv::service {

void LogInfo(std::string_view tag, std::string_view message);
void LogWarning(std::string_view tag, std::string_view message);
void LogError(std::string_view tag, std::string_view message);

}  // namespace bv::service
