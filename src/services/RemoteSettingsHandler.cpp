/*
 * Overlays values sent by the operators on locally configured advert settings and keeps the result
 * in plain fields. Construction takes the text ids from the local settings, waking declares the
 * key types and publishes the object, and starting subscribes to updates and pulls once. Each
 * later update runs the same pull. Outside the display flags, a field's current value is passed in
 * as its own fallback, so the fields also carry the state from one refresh to the next.
 */
#include "services/RemoteSettingsHandler.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"
#include "services/RemoteSettingsKeys.h"

namespace bv {
namespace {

// Ratios are draw weights added in pairs (before + after); a negative weight or
// one whose sum could overflow is refused and the field keeps its value.
constexpr int kMaxRatio = remote_keys::kMaxRatio;

// The bound is 1073741823, so two accepted weights add up to at most 2147483646 and still fit an
// int. With 50 in the field, an answer of -5 logs a warning and 50 stays.
int ReadRatio(const RemoteConfig& remote, const char* key, int current) {
    const int value = remote.GetInt(key, current);
    if (value >= 0 && value <= kMaxRatio) return value;
    Log::Warning("REMOTE", std::string("'") + key + "' = " + std::to_string(value) +
                               " is not a ratio (0 to " + std::to_string(kMaxRatio) + "); keeping " +
                               std::to_string(current));
    return current;
}

}  // namespace

// Also runs for the shared defaults object in Current(), which is built once, on the first call,
// and so keeps the ids the settings held at that moment.
RemoteSettingsHandler::RemoteSettingsHandler() {
    const Settings& settings = Settings::Instance();
    admob_banner_id = settings.GetString("ads.remoteDefaults.admobBannerId");
    admob_interstitial_id = settings.GetString("ads.remoteDefaults.admobInterstitialId");
    fan_banner_id = settings.GetString("ads.remoteDefaults.fanBannerId");
    fan_interstitial_id = settings.GetString("ads.remoteDefaults.fanInterstitialId");
    richadx_banner_id = settings.GetString("ads.remoteDefaults.richadxBannerId");
    richadx_interstitial_id = settings.GetString("ads.remoteDefaults.richadxInterstitialId");
}

void RemoteSettingsHandler::DeclareRemoteKeys() {
    // The shared table is the one word on types and ranges (the console checks
    // edits against it too).
    std::vector<RemoteKey> keys;
    for (const remote_keys::Key& k : remote_keys::kKeys) {
        RemoteKey key{std::string(k.name), RemoteType::Text};
        switch (k.kind) {
            case remote_keys::Kind::Bool: key.type = RemoteType::Bool; break;
            // Only Int rows hand over a range. The 0, 0 in the other rows merely fills the places
            // before the meaning text and is no limit.
            case remote_keys::Kind::Int: key.type = RemoteType::Int, key.min = k.min, key.max = k.max; break;
            case remote_keys::Kind::Float: key.type = RemoteType::Float; break;
            case remote_keys::Kind::Text: key.type = RemoteType::Text; break;
        }
        keys.push_back(std::move(key));
    }
    RemoteConfig::Instance().DeclareKeys(std::move(keys));
}

void RemoteSettingsHandler::Awake() {
    DeclareRemoteKeys();
    remoteSettingsHandler = this;
}

void RemoteSettingsHandler::Start() {
    RemoteConfig& remote = RemoteConfig::Instance();
    updateToken_ = remote.onUpdate.Subscribe([this] { HandleRemoteUpdate(); }, this);
    // Picks up values that arrived before the subscription; without this pull they would wait for
    // the next update.
    HandleRemoteUpdate();
}

void RemoteSettingsHandler::OnDestroy() {
    // A zero token means Start never subscribed. The callback captures this object, so it must be
    // gone before the object is.
    if (updateToken_) RemoteConfig::Instance().onUpdate.Unsubscribe(updateToken_);
    updateToken_ = 0;
    // If a second handler woke after this one, the pointer is already the second's and must
    // survive this one's end.
    if (remoteSettingsHandler == this) remoteSettingsHandler = nullptr;
}

void RemoteSettingsHandler::HandleRemoteUpdate() {
    const RemoteConfig& remote = RemoteConfig::Instance();
    // The display flags fall back to on whatever they held: no word from the
    // operators means every advert kind is shown.
    display_home_ads = remote.GetBool("display_home_ads", true);
    display_banner_ads = remote.GetBool("display_banner_ads", true);
    display_interstitial_ads = remote.GetBool("display_interstitial_ads", true);
    display_video_ads = remote.GetBool("display_video_ads", true);
    // From here on a value once received stays in its field even if a later update lacks the key,
    // whereas the flags above would return to true.
    admob_banner_id = remote.GetString("admob_banner_id", admob_banner_id);
    admob_interstitial_id = remote.GetString("admob_interstitial_id", admob_interstitial_id);
    fan_banner_id = remote.GetString("fan_banner_id", fan_banner_id);
    fan_interstitial_id = remote.GetString("fan_interstitial_id", fan_interstitial_id);
    delay_interstital_time = remote.GetFloat("delay_interstital_time", delay_interstital_time);
    admob_banner_ratio = ReadRatio(remote, "admob_banner_ratio", admob_banner_ratio);
    fan_banner_ratio = ReadRatio(remote, "fan_banner_ratio", fan_banner_ratio);
    admob_interstitial_ratio = ReadRatio(remote, "admob_interstitial_ratio", admob_interstitial_ratio);
    fan_interstitial_ratio = ReadRatio(remote, "fan_interstitial_ratio", fan_interstitial_ratio);
    admob_ratio = ReadRatio(remote, "admob_ratio", admob_ratio);
    richadx_ratio = ReadRatio(remote, "richadx_ratio", richadx_ratio);
    richadx_banner_id = remote.GetString("richadx_banner_id", richadx_banner_id);
    richadx_interstitial_id = remote.GetString("richadx_interstitial_id", richadx_interstitial_id);
    inters_ads_before_ratio = ReadRatio(remote, "inters_ads_before_ratio", inters_ads_before_ratio);
    inters_ads_after_ratio = ReadRatio(remote, "inters_ads_after_ratio", inters_ads_after_ratio);
}

}  // namespace bv
