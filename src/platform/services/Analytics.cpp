#include "platform/services/Analytics.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/engine/FileRead.h"
#include "platform/engine/Log.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "ANALYTICS";
using Json = nlohmann::json;
// Keeps "t", "event", "params" in that order on each line, for people reading the file.
using OrderedJson = nlohmann::ordered_json;

}  // namespace

Analytics::Analytics() = default;
Analytics::~Analytics() = default;

Analytics& Analytics::Instance() {
    static Analytics instance;
    return instance;
}

bool Analytics::Open(const std::filesystem::path& dataDir) {
    Close();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const auto path = dataDir / kFileName;
    // Append mode: every write lands at the end even if another session shares it.
    std::string why;
    file_.reset(OpenRegularFileForWrite(path, /*append=*/true, why));
    if (!file_) {
        Log::Error(kTag, "cannot open the event queue: " + why + "; events go to the debug log only");
        return false;
    }
    path_ = path;
    warnedNoFile_ = false;
    warnedWriteError_ = false;
    return true;
}

void Analytics::Close() {
    file_.reset();
    path_.clear();
}

void Analytics::LogEvent(std::string_view name) { Write(name, nullptr); }

void Analytics::LogEvent(std::string_view name, const AnalyticsParams& params) { Write(name, &params); }

void Analytics::Write(std::string_view name, const AnalyticsParams* params) {
    if (name.empty()) {
        Log::Error(kTag, "refused an event without a name");
        return;
    }
    OrderedJson line = OrderedJson::object();
    line["t"] = Clock::NowText();
    line["event"] = std::string(name);
    if (params) {
        OrderedJson fields = OrderedJson::object();
        for (const auto& [key, value] : *params) {
            if (key.empty()) {
                Log::Warning(kTag, "dropped a parameter without a name from event '" + std::string(name) + "'");
                continue;
            }
            std::visit([&fields, &k = key](const auto& v) { fields[k] = v; }, value);
        }
        line["params"] = std::move(fields);
    }
    // Invalid UTF-8 in a name or value is replaced, not thrown: a bad text must not
    // take the game down.
    const std::string text = line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);

    if (!file_) {
        if (!warnedNoFile_) {
            Log::Warning(kTag, "no analytics file is open; events go to the debug log only");
            warnedNoFile_ = true;
        }
        Log::Debug(kTag, text);
        return;
    }
    const bool written = std::fputs(text.c_str(), file_.get()) >= 0 && std::fputc('\n', file_.get()) != EOF &&
                         std::fflush(file_.get()) == 0;
    if (!written && !warnedWriteError_) {
        Log::Error(kTag, "cannot write to '" + path_.string() + "': " + std::strerror(errno));
        warnedWriteError_ = true;
    }
}

std::vector<AnalyticsRecord> Analytics::ReadAll(const std::filesystem::path& dataDir) {
    std::vector<AnalyticsRecord> records;
    const auto path = dataDir / kFileName;
    if (const std::string why = NotARegularFile(path); !why.empty()) {
        Log::Error(kTag, "cannot read the event queue: " + why);
        return records;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return records;
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        if (text.empty()) continue;
        Json line = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        const bool shaped = line.is_object() && line.contains("event") && line["event"].is_string() &&
                            line.contains("t") && line["t"].is_string() &&
                            (!line.contains("params") || line["params"].is_object());
        if (!shaped) {
            Log::Warning(kTag, path.string() + ":" + std::to_string(lineNumber) + ": not an event; skipped");
            continue;
        }
        AnalyticsRecord record;
        record.time = line["t"].get<std::string>();
        record.event = line["event"].get<std::string>();
        if (line.contains("params")) {
            for (const auto& [key, value] : line["params"].items()) {
                if (value.is_number_integer()) {
                    record.params.emplace(key, value.get<std::int64_t>());
                } else if (value.is_string()) {
                    record.params.emplace(key, value.get<std::string>());
                } else {
                    record.params.emplace(key, value.dump());
                }
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace bv
