#pragma once
// The remote-settings backend: values the operators change without a release,
// read by typed lookups that always have an answer.
//
// The answer is one JSON object of flat keys:
//
//     {"display_banner_ads": false, "inters_ads_before_ratio": 30, "admob_banner_id": "..."}
//
// It comes from the address in the setting "remoteSettings.address" (a GET through
// the shared WebClient, with the "webService.*" limits) or, when that is empty,
// from the file in "remoteSettings.file" (a relative path is taken from the assets
// folder); with neither, nothing is fetched. The last good answer is kept in the
// data folder as remote_settings.json (replaced atomically) and loaded at start-up,
// so a launch without network still has the operators' last word.
//
// A web source is asked again every "remoteSettings.refreshSeconds" (0: only at
// start), so the operators' changes reach a running game without a restart.
// Each web fetch names the install ("install=<id>", see SetInstallId): the
// service keeps an install in the same rollout group across fetches.
//
// Anything that is not a JSON object — bad JSON, an HTTP error, a time-out, an
// oversize body — is logged ("REMOTE: ...") and changes nothing: the values held
// stay, and onUpdate is not raised.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"

namespace bv {

class Settings;

enum class RemoteType { Bool, Int, Float, Text };

// A key the game reads, with the type (and for ints the range) it must have.
struct RemoteKey {
    std::string name;
    RemoteType type = RemoteType::Text;
    std::int32_t min = std::numeric_limits<std::int32_t>::min();
    std::int32_t max = std::numeric_limits<std::int32_t>::max();
    bool operator==(const RemoteKey&) const = default;
};

class RemoteConfig {
public:
    static constexpr std::string_view kCacheFileName = "remote_settings.json";

    RemoteConfig();
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // The process-wide backend the game reads.
    static RemoteConfig& Instance();

    // Begins a session: forgets any earlier one, reads the source from `settings`,
    // loads the cached answer from `dataDir` (raising onUpdate if there is one)
    // and starts a fetch. An empty `dataDir` means no cache.
    void Start(const std::filesystem::path& dataDir, const Settings& settings);
    // Ends the session: cancels a fetch in flight and forgets every value.
    // Subscribers stay subscribed.
    void Stop();

    // The keys the game reads. A declared key whose value does not fit (a
    // wrong type, an int out of range) is refused when an answer or the cache
    // is taken: logged, and the key keeps its last good value, or stays
    // missing when there is none. So a bad answer never overwrites good values
    // and is never cached. Keys not declared are kept as sent. Outlives Stop.
    void DeclareKeys(std::vector<RemoteKey> keys);

    // Asks the source for a fresh answer. A web answer arrives during a later
    // frame; a file is read at once. Returns false (nothing started) when there is
    // no source, no session, or a fetch is already in flight.
    bool Fetch();
    bool fetching() const;
    // The id sent with each web fetch (the analytics stream id, so the groups
    // the service reports match the settings each install was given). Outlives Stop.
    void SetInstallId(std::string id);
    // The address the next web fetch asks (the setting plus the install id).
    std::string FetchAddress() const;

    // A key that is missing, or holds another JSON type, gives `fallback`. A wrong
    // type (or a number out of range) is logged once per key for each answer.
    // Ints are integral numbers within 32 bits (3.0 counts, 3.5 does not); floats
    // any number that fits a float; bools only true/false; texts only strings.
    bool GetBool(std::string_view key, bool fallback) const;
    std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;
    float GetFloat(std::string_view key, float fallback) const;
    std::string GetString(std::string_view key, std::string_view fallback) const;
    bool Has(std::string_view key) const;
    // Whether any answer (fresh or cached) is held.
    bool hasValues() const;

    // Takes `text` as a fresh answer from `source` (named in log lines): on a JSON
    // object, replaces the values, caches them and raises onUpdate; otherwise logs
    // and keeps the old values. Returns whether it was taken.
    bool ApplyAnswer(std::string_view text, std::string_view source);

    // Raised, synchronously, each time new values have been taken.
    Event<> onUpdate;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
