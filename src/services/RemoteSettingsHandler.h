#pragma once
// Values the operators can change remotely, with their code defaults. Readers
// use the fields directly through `remoteSettingsHandler`, or the defaults
// below when no handler is live.
//
// A scene object: the last handler that woke is `remoteSettingsHandler`. When it
// starts it refreshes its fields from RemoteConfig and again on every update of
// the remote values. The display flags fall back to true on each refresh; every
// other key falls back to the field's current value, so whatever the scene
// configured stays until the operators send that key.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

namespace bv {

class RemoteSettingsHandler : public Behaviour {
public:
    static inline RemoteSettingsHandler* remoteSettingsHandler = nullptr;

    // The text ids start from the settings "ads.remoteDefaults.*" (production ids).
    RemoteSettingsHandler();

    int inters_ads_before_ratio = 50;
    int inters_ads_after_ratio = 50;
    bool display_home_ads = true;
    bool display_banner_ads = true;
    bool display_interstitial_ads = true;
    bool display_video_ads = true;
    std::string admob_banner_id;
    std::string admob_interstitial_id;
    std::string fan_banner_id;
    std::string fan_interstitial_id;
    float delay_interstital_time = 5;
    int admob_banner_ratio = 50;
    int fan_banner_ratio = 50;
    int admob_interstitial_ratio = 50;
    int fan_interstitial_ratio = 50;
    // Not a remote key: only the scene configures it.
    int ball_bonus = 0;
    int admob_ratio = 50;
    int richadx_ratio = 50;
    std::string richadx_banner_id;
    std::string richadx_interstitial_id;

    // The live handler's values, or the code defaults when there is none.
    static const RemoteSettingsHandler& Current() {
        static const RemoteSettingsHandler defaults;
        return remoteSettingsHandler ? *remoteSettingsHandler : defaults;
    }

    // Reads every remote key into its field (see above for the fallbacks).
    void HandleRemoteUpdate();

    // Tells RemoteConfig the type of every remote key (and the ratios' range),
    // so a wrongly typed answer is refused before it is held or cached. The app
    // calls it before the remote session starts; every handler when it wakes.
    static void DeclareRemoteKeys();

    std::string_view TypeName() const override { return "RemoteSettingsHandler"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Event<>::Token updateToken_ = 0;
};

}  // namespace bv
