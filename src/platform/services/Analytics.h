#pragma once
// Custom analytics events ("game_win_level" with "level_number" = 5), appended as
// one JSON object a line to analytics.jsonl in the data folder:
//
//     {"t":"2026-12-23 18:04:05","event":"game_win_level","params":{"level_number":5}}
//
// "t" is the Clock's local reading in stored-moment form; "params" is present only
// for events that carry parameters. Each event is flushed as it is written, so a
// crash loses nothing already logged. The sink itself sends nothing: when the
// setting "analytics.uploadAddress" names the game's web service, the
// AnalyticsUpload sends the file's lines there.
//
// Main thread only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bv {

using AnalyticsValue = std::variant<std::string, std::int64_t>;
using AnalyticsParams = std::map<std::string, AnalyticsValue, std::less<>>;

// One event as read back from the file.
struct AnalyticsRecord {
    std::string time;
    std::string event;
    AnalyticsParams params;
};

class Analytics {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";

    // A sink with no file: events are written to the debug log only (the first
    // one with a warning), so a call before the session opens lands somewhere.
    Analytics();
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The process-wide sink the game logs to; the app opens it on the data folder.
    static Analytics& Instance();

    // Starts a session: appends to dataDir/analytics.jsonl (creating folder and
    // file). Closes any previous session. Returns false (logged) if the file cannot
    // be opened; events then go to the debug log.
    bool Open(const std::filesystem::path& dataDir);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // An empty event name is refused with a log line. Parameter names must not be
    // empty either; such a parameter is dropped (logged) and the event still sent.
    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, const AnalyticsParams& params);
    // One whole-number parameter, without building a map: the end of a level
    // logs from the frame's path, where nothing should come from the heap.
    void LogEvent(std::string_view name, std::string_view key, std::int64_t value);

    // Every event in dataDir/analytics.jsonl, in file order. Lines that are not
    // events (a torn last line after a crash) are skipped with a log line.
    static std::vector<AnalyticsRecord> ReadAll(const std::filesystem::path& dataDir);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void Write(std::string_view name, const AnalyticsParams* params);
    // The line for plain texts (printable UTF-8) built by hand in line_, which
    // keeps its room; false: a text needs the full JSON writer.
    bool BuildPlainLine(std::string_view name, const AnalyticsParams* params, std::string_view key,
                        std::int64_t value);
    void Put(std::string_view text);

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::filesystem::path path_;
    bool warnedNoFile_ = false;
    bool warnedWriteError_ = false;
    std::string line_;
};

}  // namespace bv
