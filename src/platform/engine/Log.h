#pragma once
// The runtime's log: one line per event, prefixed by the module that speaks
// ("PREFS: ...", "LEVEL: ..."). Lines go to stderr unless a sink is set; tests
// set a sink to read what was logged.
#include <functional>
#include <string>
#include <string_view>

namespace bv {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view line)>;

    static void Debug(std::string_view tag, std::string_view message);
    static void Info(std::string_view tag, std::string_view message);
    static void Warning(std::string_view tag, std::string_view message);
    static void Error(std::string_view tag, std::string_view message);
    static void Write(LogLevel level, std::string_view tag, std::string_view message);

    // Replaces where lines go; an empty sink restores stderr. Returns the old sink.
    static Sink SetSink(Sink sink);
    // Lines below this level are dropped (default: Info; BV_LOG=debug lowers
    // it, BV_LOG=warning or BV_LOG=error raise it).
    static void SetMinLevel(LogLevel level);
    // A warning or error repeated word for word prints once; the repeats are
    // counted and reported in one line ("TAG: the warning above repeated N
    // more times") before the next different line, or here (at exit).
    static void FlushRepeats();
    static LogLevel MinLevel();
};

// Collects every line logged while it lives; restores the previous sink on exit.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each of these first reports repeats still being counted.
    const std::string& Text() const;
    bool Contains(std::string_view needle) const;
    int CountContaining(std::string_view needle) const;
    int LineCount() const {
        Log::FlushRepeats();
        return lines_;
    }

private:
    Log::Sink previous_;
    std::string text_;
    int lines_ = 0;
};

}  // namespace bv
