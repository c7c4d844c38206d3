/*
 * Filters log lines by level, joins tag and message, and hands the result to one sink or to
 * stderr. Messages pass through Log::Write, which folds consecutive identical warnings and errors
 * into a count that FlushRepeats turns into a summary line. Sink, minimum level and repeat record
 * are function-local statics shared by all callers. LogCapture installs itself as the sink for its
 * lifetime.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bv {
namespace {

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

LogLevel& CurrentMinLevel() {
    // BV_LOG is read once, on first use; an unset or unrecognised value gives Info, and the match
    // is case-sensitive.
    static LogLevel level = [] {
        const char* env = std::getenv("BV_LOG");
        if (env && std::strcmp(env, "debug") == 0) return LogLevel::Debug;
        if (env && std::strcmp(env, "warning") == 0) return LogLevel::Warning;
        if (env && std::strcmp(env, "error") == 0) return LogLevel::Error;
        return LogLevel::Info;
    }();
    return level;
}

// The last warning or error written, and how often it came again since.
struct Repeats {
    std::string line;
    std::string tag;
    LogLevel level = LogLevel::Warning;
    long long count = 0;
};

Repeats& LastWarning() {
    static Repeats r;
    return r;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Debug(std::string_view tag, std::string_view message) { Write(LogLevel::Debug, tag, message); }
void Log::Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
void Log::Warning(std::string_view tag, std::string_view message) { Write(LogLevel::Warning, tag, message); }
void Log::Error(std::string_view tag, std::string_view message) { Write(LogLevel::Error, tag, message); }

namespace {

void Emit(LogLevel level, const std::string& line) {
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.c_str());
}

}  // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    if (level < CurrentMinLevel()) return;
    // The line is built in a kept buffer: once one as long has been logged, a
    // line takes nothing from the heap (lines are logged mid-play). A sink
    // that logs in turn gets a buffer of its own.
    thread_local std::string kept;
    thread_local bool keptInUse = false;
    std::string own;
    // A nested call finds the flag set, builds its line in its own string, and leaves clearing the
    // flag to the outer call, whose kept line is still being read.
    const bool useKept = !keptInUse;
    std::string& line = useKept ? kept : own;
    struct Release {
        bool active;
        ~Release() {
            if (active) keptInUse = false;
        }
    } release{useKept};
    keptInUse = true;
    line.clear();
    line.reserve(std::max<size_t>(256, tag.size() + message.size() + 2));
    line.append(tag).append(": ").append(message);
    Repeats& last = LastWarning();
    // Only the text is compared, so a warning and an error with the same words count together.
    // Lines dropped by the level filter return earlier and leave a run unbroken, while a written
    // Info line ends it.
    if (level >= LogLevel::Warning && line == last.line) {
        ++last.count;
        return;
    }
    FlushRepeats();
    Emit(level, line);
    if (level >= LogLevel::Warning) {
        last.line = line;
        last.tag = std::string(tag);
        last.level = level;
    }
}

// Clears the record even when nothing repeated, so the next identical warning prints in full
// again. Three equal PREFS warnings leave count at 2, giving "PREFS: the warning above repeated 2
// more times".
void Log::FlushRepeats() {
    Repeats& last = LastWarning();
    if (last.count > 0)
        Emit(last.level, last.tag + ": the " + (last.level == LogLevel::Error ? "error" : "warning") +
                             " above repeated " + std::to_string(last.count) + " more time" +
                             (last.count == 1 ? "" : "s"));
    last = {};
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log::SetMinLevel(LogLevel level) { CurrentMinLevel() = level; }
LogLevel Log::MinLevel() { return CurrentMinLevel(); }

LogCapture::LogCapture() {
    // Repeats still being counted belong to whoever listened before: reported
    // there now, they can neither land in this capture nor swallow its first line.
    Log::FlushRepeats();
    // The sink holds this object's address, so nested captures must end in reverse order of
    // creation.
    previous_ = Log::SetSink([this](LogLevel, std::string_view line) {
        text_.append(line).push_back('\n');
        ++lines_;
    });
}

LogCapture::~LogCapture() {
    // Flushed while this sink is still installed, so the summary lands in this capture and not in
    // the restored sink.
    Log::FlushRepeats();
    Log::SetSink(std::move(previous_));
}

const std::string& LogCapture::Text() const {
    Log::FlushRepeats();
    return text_;
}

bool LogCapture::Contains(std::string_view needle) const {
    Log::FlushRepeats();
    return text_.find(needle) != std::string::npos;
}

// Counts matching lines, not occurrences: a needle found twice in one line adds one.
int LogCapture::CountContaining(std::string_view needle) const {
    Log::FlushRepeats();
    int count = 0;
    size_t start = 0;
    while (start < text_.size()) {
        size_t end = text_.find('\n', start);
        if (end == std::string::npos) end = text_.size();
        if (std::string_view(text_).substr(start, end - start).find(needle) != std::string_view::npos) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace bv
