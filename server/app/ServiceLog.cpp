/*
 * Formats each event as a single line and writes it to standard error under one process-wide lock.
 * The three public log functions differ only in the level word they pass to Write.
 */
#include "app/ServiceLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace bv::service {
namespace {

// A function-local static is built on first use, so logging works even during the static
// initialisation of other files.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Watcher() {
    static std::function<void(const std::string&)> watcher;
    return watcher;
}

void Write(std::string_view level, std::string_view tag, std::string_view message) {
    std::string line = FormatLogLine(level, tag, message);
    // Held across watcher and output so lines from different threads stay whole and in the same
    // order for both. The mutex is not recursive: a watcher must not log or call SetLogWatcher.
    std::lock_guard lock(LogMutex());
    if (Watcher()) Watcher()(line);
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string FormatLogLine(std::string_view level, std::string_view tag, std::string_view message) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line = "SERVICE ";
    line += level;
    line += ' ';
    line += tag;
    line += ": ";
    // One event, one line, no terminal escapes: control bytes from outside
    // input are shown, not obeyed.
    for (char c : message) {
        const auto u = static_cast<unsigned char>(c);
        // A newline becomes \x0a. Bytes from 0x80 up pass through, keeping UTF-8 readable; the
        // unsigned cast stops them comparing as negative.
        if (u < 0x20 || u == 0x7f) {
            line += "\\x";
            line += kHex[u >> 4];
            line += kHex[u & 0xf];
        } else {
            line += c;
        }
    }
    return line;
}

void SetLogWatcher(std::function<void(const std::string& line)> watcher) {
    std::lock_guard lock(LogMutex());
    Watcher() = std::move(watcher);
}

void LogInfo(std::string_view tag, std::string_view message) { Write("info", tag, message); }
void LogWarning(std::string_view tag, std::string_view message) { Write("warning", tag, message); }
void LogError(std::string_view tag, std::string_view message) { Write("error", tag, message); }

}  // namespace bv::service
