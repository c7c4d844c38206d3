/*
 * Keeps one JSON object tree in Impl and answers dotted-key lookups from it. Loading empties the
 * tree before it reads and parses, so a failure leaves it empty; overlaying parses into a local
 * value and merges it only once that has succeeded, so a failure leaves the tree as it was. The
 * getters share one path: Find walks the tree, the getter checks the type, and ReportType logs a
 * mismatch before the fallback is returned. The set of reported keys is emptied whenever the tree
 * is replaced, merged into or cleared, so a key can be reported again for the new contents.
 */
#include "platform/services/Settings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/engine/AssetsDir.h"
#include "platform/engine/FileRead.h"
#include "platform/engine/Log.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "SETTINGS";

using Json = nlohmann::json;

// Parses an array index segment ("0", "12"); -1 if the segment is not one.
long long IndexOf(std::string_view segment) {
    // Nine digits at most, so the sum below cannot overflow: the largest value is 999999999.
    // Leading zeros are accepted, so "007" is entry 7.
    if (segment.empty() || segment.size() > 9) return -1;
    long long value = 0;
    for (char c : segment) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Objects merge key by key; everything else from `top` replaces what was below.
void MergeInto(Json& below, const Json& top) {
    // Below {"a":{"x":1,"y":2}}, a top of {"a":{"x":5}} gives {"a":{"x":5,"y":2}}, while {"a":[1]}
    // replaces the inner object whole. A null in `top` is a value like any other: it replaces what
    // was there and does not remove the key.
    if (!below.is_object() || !top.is_object()) {
        below = top;
        return;
    }
    for (auto it = top.begin(); it != top.end(); ++it) {
        auto found = below.find(it.key());
        if (found == below.end())
            below[it.key()] = it.value();
        else
            MergeInto(*found, it.value());
    }
}

}  // namespace

struct Settings::Impl {
    // Stays an object at all times: LoadText and OverlayText refuse any other top level. Find
    // therefore simply misses when nothing is loaded.
    Json root = Json::object();
    // Already quoted for log lines, with each overlay's name joined on by " + ".
    std::string source;
    // Keys already reported as having the wrong type, so a per-frame reader logs once.
    mutable std::set<std::string, std::less<>> reported;

    // Takes one segment per turn. For "notifications.items.0.title" it enters two objects, then
    // array entry 0, then the member "title". Returns nullptr when a member or index is absent, or
    // when segments remain below a plain value. The pointer refers into `root`, so it must not be
    // kept across a load, overlay or clear.
    const Json* Find(std::string_view key) const {
        const Json* node = &root;
        while (true) {
            const auto dot = key.find('.');
            const std::string_view segment = key.substr(0, dot);
            if (node->is_object()) {
                auto it = node->find(segment);
                if (it == node->end()) return nullptr;
                node = &*it;
            } else if (node->is_array()) {
                const long long index = IndexOf(segment);
                if (index < 0 || static_cast<std::size_t>(index) >= node->size()) return nullptr;
                node = &(*node)[static_cast<std::size_t>(index)];
            } else {
                return nullptr;
            }
            if (dot == std::string_view::npos) return node;
            key.remove_prefix(dot + 1);
        }
    }

    // Remembers the key alone, not the wanted type: once a key has been reported, a getter of
    // another type stays quiet about it too.
    void ReportType(std::string_view key, std::string_view wanted, const Json& found) const {
        if (reported.find(key) != reported.end()) return;
        reported.emplace(key);
        Log::Warning(kTag, "'" + std::string(key) + "' in " + source + " is " + found.type_name() + ", not " +
                               std::string(wanted) + "; using the default");
    }
};

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Settings::~Settings() = default;

// Built on the first call and kept until the program ends.
Settings& Settings::Instance() {
    static Settings instance;
    return instance;
}

std::filesystem::path Settings::DefaultPath() {
    return DefaultAssetsDir() / "config" / "settings.json";
}

bool Settings::Load(const std::filesystem::path& file) {
    FileReadError why;
    std::optional<std::string> text = ReadRegularFile(file, kMaxFileBytes, why);
    if (!text) {
        Clear();
        Log::Error(kTag, "cannot read " + why.what + "; every setting takes its default");
        return false;
    }
    return LoadText(*text, file.string());
}

bool Settings::LoadText(std::string_view json, std::string_view source) {
    // Cleared before parsing, so both failure returns below leave the defaults in force.
    Clear();
    impl_->source = "'" + std::string(source) + "'";
    Json parsed;
    try {
        parsed = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& error) {  // bad syntax, or a number beyond double range
        Log::Error(kTag, impl_->source + ": " + error.what() + "; every setting takes its default");
        return false;
    }
    // Valid JSON need not be an object: "[1]" or "3" parses but has no keys to look up.
    if (!parsed.is_object()) {
        Log::Error(kTag, impl_->source + ": the top level is " + parsed.type_name() +
                             ", not an object; every setting takes its default");
        return false;
    }
    impl_->root = std::move(parsed);
    return true;
}

bool Settings::Overlay(const std::filesystem::path& file) {
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return false;
    if (status.type() != std::filesystem::file_type::regular) {
        Log::Error(kTag, "'" + file.string() + "' is not a regular file; it overrides nothing");
        return false;
    }
    // The size is checked before opening, so an oversized file is not read into memory.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        Log::Error(kTag, "'" + file.string() + "' is larger than " + std::to_string(kMaxFileBytes) +
                             " bytes (or unreadable); it overrides nothing");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error(kTag, "cannot read '" + file.string() + "'; it overrides nothing");
        return false;
    }
    std::ostringstream text;
    // An empty file gives empty text, which the parser rejects, so OverlayText logs it and changes
    // nothing.
    text << in.rdbuf();
    return OverlayText(text.str(), file.string());
}

bool Settings::OverlayText(std::string_view json, std::string_view source) {
    const std::string named = "'" + std::string(source) + "'";
    Json parsed;
    try {
        parsed = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& error) {
        Log::Error(kTag, named + ": " + error.what() + "; it overrides nothing");
        return false;
    }
    if (!parsed.is_object()) {
        Log::Error(kTag, named + ": the top level is " + std::string(parsed.type_name()) +
                             ", not an object; it overrides nothing");
        return false;
    }
    MergeInto(impl_->root, parsed);
    impl_->source += " + " + named;
    // The merge may have changed a value's type, so each key may be reported afresh.
    impl_->reported.clear();
    Log::Info(kTag, "settings from " + named + " laid over the game's own");
    return true;
}

void Settings::Clear() {
    impl_->root = Json::object();
    impl_->reported.clear();
}

// A JSON null counts as present; the typed getters then report it as the wrong type.
bool Settings::Has(std::string_view key) const { return impl_->Find(key) != nullptr; }

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const Json* node = impl_->Find(key);
    if (!node) return std::string(fallback);
    if (!node->is_string()) {
        impl_->ReportType(key, "a string", *node);
        return std::string(fallback);
    }
    return node->get<std::string>();
}

std::int32_t Settings::GetInt(std::string_view key, std::int32_t fallback) const {
    const Json* node = impl_->Find(key);
    if (!node) return fallback;
    // True for signed and unsigned storage alike. 2147483647 is returned, while 2147483648 matches
    // neither return and falls through to the report.
    if (node->is_number_integer()) {
        // Unsigned and signed 64-bit both compare safely against the 32-bit range.
        if (node->is_number_unsigned()) {
            const auto value = node->get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(value);
        } else {
            const auto value = node->get<std::int64_t>();
            if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(value);
        }
    } else if (node->is_number_float()) {
        // 3.0 and 1e3 read as 3 and 1000; 3.5 fails the trunc test. The range is tested before the
        // cast, since converting an out-of-range double to an integer is undefined.
        const double value = node->get<double>();
        if (std::trunc(value) == value && value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(value);
    }
    impl_->ReportType(key, "a 32-bit integer", *node);
    return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
    const Json* node = impl_->Find(key);
    if (!node) return fallback;
    if (!node->is_number()) {
        impl_->ReportType(key, "a number", *node);
        return fallback;
    }
    // Beyond float range the value would read as infinite.
    const double value = node->get<double>();
    // 1e39 is a valid double but lies above float's limit of about 3.4e38, so it gives the
    // fallback.
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        impl_->ReportType(key, "a number within float range", *node);
        return fallback;
    }
    return static_cast<float>(value);
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const Json* node = impl_->Find(key);
    if (!node) return fallback;
    if (!node->is_boolean()) {
        impl_->ReportType(key, "true or false", *node);
        return fallback;
    }
    return node->get<bool>();
}

std::vector<std::string> Settings::GetStringList(std::string_view key, const std::vector<std::string>& fallback) const {
    const Json* node = impl_->Find(key);
    if (!node) return fallback;
    std::vector<std::string> values;
    if (node->is_array()) {
        for (const Json& entry : *node) {
            if (!entry.is_string()) {
                values.clear();
                break;
            }
            values.push_back(entry.get<std::string>());
        }
        // For ["a", 3] the list was cleared, so 0 differs from 2 and the fallback is used. An
        // empty array matches at 0 and returns an empty list, not the fallback.
        if (values.size() == node->size()) return values;
    }
    impl_->ReportType(key, "a list of strings", *node);
    return fallback;
}

// Logs nothing for a wrong type, unlike the getters.
std::size_t Settings::ArraySize(std::string_view key) const {
    const Json* node = impl_->Find(key);
    return node && node->is_array() ? node->size() : 0;
}

}  // namespace bv
