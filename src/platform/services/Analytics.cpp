/*
 * Appends events to a file as one JSON object a line, and reads such a file back. Each LogEvent
 * first tries BuildPlainLine, which assembles the line by hand in the reused line_ buffer; texts
 * it cannot take go through the JSON library in Write instead. Both routes end in Put, which
 * writes and flushes the line, or sends it to the debug log while no file is open. ReadAll is
 * separate from the session and works from the folder alone.
 */
#include "platform/services/Analytics.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <charconv>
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
    // The error code is not looked at: if the folder is still missing, opening the file fails and
    // that is what gets reported.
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

void Analytics::LogEvent(std::string_view name, std::string_view key, std::int64_t value) {
    // An empty key must not reach BuildPlainLine, which takes it to mean "no single parameter" and
    // would leave the value out silently. Write handles it and logs the drop.
    if (!name.empty() && !key.empty() && BuildPlainLine(name, nullptr, key, value)) {
        Put(line_);
        return;
    }
    const AnalyticsParams params{{std::string(key), value}};
    Write(name, &params);
}

namespace {

// Printable ASCII and well-formed multi-byte UTF-8, nothing JSON must escape
// but '"' and '\\': what the game's own names and values are. Anything else
// goes through the JSON writer, which escapes and replaces.
bool Plain(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, and
        // a stray 0x80 gives -1.
        const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // The test for -1 comes first, so the cast below it sees only 1 to 3. The last test
        // catches a sequence cut off by the end: two bytes left for an `extra` of 2 is one too
        // few.
        if (extra < 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + static_cast<size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        // Overlong forms, surrogates and code points past U+10FFFF are not plain.
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 >= 0x90))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Enough only for text that Plain accepts; control characters would come out unescaped and
        // break the line.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendNumber(std::string& out, std::int64_t v) {
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so 24 leaves
    // room.
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), v);
    out.append(digits.data(), ec == std::errc() ? static_cast<size_t>(end - digits.data()) : 0);
}

}  // namespace

bool Analytics::BuildPlainLine(std::string_view name, const AnalyticsParams* params, std::string_view key,
                               std::int64_t value) {
    // All texts are checked before line_ is touched, so a false return leaves no half-built line.
    // An empty key passes Plain, which lets Write call this with params alone.
    if (!Plain(name) || !Plain(key)) return false;
    if (params)
        for (const auto& [k, v] : *params) {
            // An unnamed parameter is left to Write's JSON route, which drops it with a warning
            // and keeps the others.
            if (k.empty() || !Plain(k)) return false;
            if (const auto* text = std::get_if<std::string>(&v); text && !Plain(*text)) return false;
        }
    std::array<char, Clock::kTextRoom> now{};
    const std::string_view t = Clock::NowTextInto(now);
    // Clearing keeps the room already reserved, so after the first event a line of up to 256
    // characters needs no new memory.
    if (line_.capacity() < 256) line_.reserve(256);
    line_.clear();
    line_ += "{\"t\":";
    AppendQuoted(line_, t);
    line_ += ",\"event\":";
    AppendQuoted(line_, name);
    if (!key.empty()) {
        line_ += ",\"params\":{";
        AppendQuoted(line_, key);
        line_ += ':';
        AppendNumber(line_, value);
        line_ += '}';
    } else if (params) {
        // A given but empty map still writes "params":{}, while a null pointer leaves the field
        // out.
        line_ += ",\"params\":{";
        bool first = true;
        for (const auto& [k, v] : *params) {
            if (!first) line_ += ',';
            first = false;
            AppendQuoted(line_, k);
            line_ += ':';
            if (const auto* text = std::get_if<std::string>(&v)) AppendQuoted(line_, *text);
            else AppendNumber(line_, std::get<std::int64_t>(v));
        }
        line_ += '}';
    }
    line_ += '}';
    return true;
}

void Analytics::Write(std::string_view name, const AnalyticsParams* params) {
    if (name.empty()) {
        Log::Error(kTag, "refused an event without a name");
        return;
    }
    if (BuildPlainLine(name, params, {}, 0)) {
        Put(line_);
        return;
    }
    // Must give the same layout as BuildPlainLine. The indent of -1 in dump keeps the object on
    // one line, and a newline inside a text is escaped, so ReadAll can split the file by lines.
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
            // The type held decides the form: a string is written quoted, an integer bare, so
            // ReadAll gets the same type back.
            std::visit([&fields, &k = key](const auto& v) { fields[k] = v; }, value);
        }
        line["params"] = std::move(fields);
    }
    // Invalid UTF-8 in a name or value is replaced, not thrown: a bad text must not
    // take the game down.
    Put(line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

void Analytics::Put(std::string_view text) {
    if (!file_) {
        if (!warnedNoFile_) {
            Log::Warning(kTag, "no analytics file is open; events go to the debug log only");
            warnedNoFile_ = true;
        }
        Log::Debug(kTag, text);
        return;
    }
    // The chain stops at the first step that fails. A failure is logged once per session, until
    // Open clears the flag, and the event itself is not repeated in the debug log.
    const bool written = std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size() &&
                         std::fputc('\n', file_.get()) != EOF && std::fflush(file_.get()) == 0;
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
        // Counted before blank lines are skipped, so the number in the warning matches the line in
        // the file.
        ++lineNumber;
        if (text.empty()) continue;
        Json line = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        // Text that does not parse yields a discarded value, which is not an object and so fails
        // the first test. Each contains comes before its [], because [] on a missing key would add
        // it.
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
                    // Values of other kinds are kept as their JSON text: 1.5 becomes "1.5" and
                    // true becomes "true".
                    record.params.emplace(key, value.dump());
                }
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace bv
