/*
 * Records plug-in calls as JSON lines and reads them back. A call is turned into one line of text,
 * logged, then appended to a file in the configured data folder; the reader takes a folder of its
 * own and rebuilds the calls in file order. The file is opened and closed for each call, so no
 * handle is shared between them.
 */
#include "platform/services/NotificationPlugin.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/engine/FileRead.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "NOTIFY";
using Json = nlohmann::json;

}  // namespace

void NotificationPlugin::CallStatic(std::string_view pluginClass, std::string_view method,
                                    const std::vector<PluginArg>& args) {
    Json line;
    line["t"] = Clock::NowText();
    line["class"] = std::string(pluginClass);
    line["call"] = std::string(method);
    Json list = Json::array();
    // The visitor pushes whichever type the variant holds, so numbers stay JSON numbers and texts
    // become JSON strings.
    for (const PluginArg& arg : args) std::visit([&list](const auto& v) { list.push_back(v); }, arg);
    line["args"] = std::move(list);
    // Without the replace handler, dump would throw on a text that is not valid UTF-8; here the
    // bad bytes become replacement characters. Indent -1 keeps the record on one line, as the
    // reader needs.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    Log::Debug(kTag, "plug-in call " + text);

    const std::filesystem::path dir = Runtime::Get().config().dataDir;
    std::string why = "no data folder";
    std::FILE* out = dir.empty() ? nullptr : OpenRegularFileForWrite(dir / kFileName, /*append=*/true, why);
    if (!out) {
        static bool warned = false;
        if (!warned) Log::Warning(kTag, "cannot append to the call record: " + why + "; calls are only logged");
        warned = true;
        return;
    }
    const bool written = std::fputs((text + '\n').c_str(), out) >= 0;
    // fputs may leave the text in the buffer, so a full disk can first show at fclose. The close
    // comes first in the condition so that it runs even after a failed write.
    if (std::fclose(out) != 0 || !written) Log::Warning(kTag, "cannot append to " + (dir / kFileName).string());
}

std::vector<PluginCall> NotificationPlugin::ReadRecorded(const std::filesystem::path& dataDir) {
    std::vector<PluginCall> calls;
    if (const std::string why = NotARegularFile(dataDir / kFileName); !why.empty()) {
        Log::Warning(kTag, "cannot read the call record: " + why);
        return calls;
    }
    std::ifstream in(dataDir / kFileName, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        // With exceptions off, a damaged line parses to a discarded value, which is not an object
        // and is skipped by the next test.
        const Json line = Json::parse(text, nullptr, false);
        if (!line.is_object() || !line.contains("call") || !line["call"].is_string()) continue;
        PluginCall call;
        call.time = line.value("t", "");
        call.pluginClass = line.value("class", "");
        call.call = line["call"].get<std::string>();
        if (line.contains("args") && line["args"].is_array()) {
            for (const Json& a : line["args"]) {
                if (a.is_string())
                    call.args.emplace_back(a.get<std::string>());
                else if (a.is_number_integer()) {
                    const auto v = a.get<std::int64_t>();
                    // JSON does not keep the integer width, so the value decides it: a delay of
                    // 5000 written as 64-bit comes back as 32-bit, while 3000000000 stays 64-bit.
                    if (v >= INT32_MIN && v <= INT32_MAX)
                        call.args.emplace_back(static_cast<std::int32_t>(v));
                    else
                        call.args.emplace_back(v);
                }
            }
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

}  // namespace bv
