#pragma once
// The game's fixed configuration, read from assets/config/settings.json: service
// hosts, store prefixes, app and ad unit ids, notification items, the simulated ad
// networks' behaviour.
//
// Values are reached by dotted key: "webService.host", "ads.mediation.bannerUnitIds",
// and array entries by index: "notifications.items.0.title". Keys therefore never
// contain dots themselves.
//
// Every getter takes a default and returns it when the key is missing (silently:
// a missing setting is normal) or holds another type (logged once per key). A
// missing or malformed file is logged and leaves every setting at its default.
//
// Single-threaded; values are copied out, so nothing returned refers into the store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

class Settings {
public:
    // No settings: every getter returns its default.
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The process-wide settings the game reads; empty until the app loads them.
    static Settings& Instance();
    // <assets>/config/settings.json in the default assets folder (see AssetsDir.h).
    static std::filesystem::path DefaultPath();

    // Replaces the current settings with the file's (the root must be a JSON
    // object). On failure logs the file and the problem, clears the settings and
    // returns false.
    bool Load(const std::filesystem::path& file);
    // The same from text; `source` names it in log lines.
    bool LoadText(std::string_view json, std::string_view source);
    void Clear();

    // Lays the JSON object in `file` over the current settings, key by key:
    // nested objects merge, any other value (arrays included) replaces the one
    // below. A missing file changes nothing and is not an error (the player's
    // own settings.json in the data folder is optional). A file that is not a
    // regular file, is larger than kMaxFileBytes, or is not a JSON object is
    // logged and changes nothing. Returns whether the file was laid over.
    static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
    bool Overlay(const std::filesystem::path& file);
    bool OverlayText(std::string_view json, std::string_view source);

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    // Integral JSON numbers that fit in 32 bits; 3.0 counts, 3.5 does not.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    // Any JSON number.
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // An array of strings; `fallback` unless every entry is a string.
    std::vector<std::string> GetStringList(std::string_view key, const std::vector<std::string>& fallback = {}) const;
    // Entries of an array (0 when the key is missing or not an array), for walking
    // lists of records by index.
    std::size_t ArraySize(std::string_view key) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
