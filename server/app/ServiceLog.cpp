#include "app/ServiceLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace bv::service {
namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

void Write(std::string_view level, std::string_view tag, std::string_view message) {
    std::string line = "SERVICE ";
    line += level;
    line += ' ';
    line += tag;
    line += ": ";
    // One event, one line: a newline in outside input must not forge a second one.
    for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    std::lock_guard lock(LogMutex());
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void LogInfo(std::string_view tag, std::string_view message) { Write("info", tag, message); }
void LogWarning(std::string_view tag, std::string_view message) { Write("warning", tag, message); }
void LogError(std::string_view tag, std::string_view message) { Write("error", tag, message); }

}  // namespace bv::service
