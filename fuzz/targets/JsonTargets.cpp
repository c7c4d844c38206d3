// JSON readers: the settings file, the remote-settings answer and the input
// script, each through the class the game reads it with.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "app/InputScript.h"
#include "platform/net/WebClient.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"
#include "platform/services/SimulatedAds.h"
#include "services/RemoteSettingsHandler.h"

namespace bv::fuzz {
namespace {

using Json = nlohmann::json;

// Dotted keys of every node of `doc` (array entries by index), as the
// settings are read; bounded so a wide input cannot slow the run down.
void CollectKeys(const Json& node, const std::string& prefix, int depth, std::vector<std::string>& out) {
    // The root is depth 0, so a key has at most nine parts. The 200 is checked on entering a node,
    // not before each key.
    if (depth > 8 || out.size() > 200) return;
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            // A member name with a dot in it would read as a path: {"a.b": 1} and {"a": {"b": 1}}
            // would both give "a.b". Its whole subtree is left out with it.
            if (it.key().find('.') != std::string::npos) continue;
            const std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
            out.push_back(key);
            CollectKeys(*it, key, depth + 1, out);
        }
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size() && i < 20; ++i) {
            // The index becomes a path part: {"list": [1, 2]} gives "list", "list.0" and "list.1".
            const std::string key = prefix + "." + std::to_string(i);
            out.push_back(key);
            CollectKeys(node[i], key, depth + 1, out);
        }
    }
}

// The times need isfinite because infinity passes ">= 0". The fill rate does not: NaN and infinity
// both fail its two bounds.
bool FiniteFormat(const ads::SimulatedFormat& f) {
    return std::isfinite(f.loadLatencySeconds) && f.loadLatencySeconds >= 0 && std::isfinite(f.lengthSeconds) &&
           f.lengthSeconds >= 0 && f.fillRate >= 0 && f.fillRate <= 1;
}

// A handler's values that the refresh may change.
struct RemoteFields {
    std::vector<int> ratios;
    std::vector<bool> flags;
    std::vector<std::string> ids;
    float delay = 0;
    // Compares member by member, so a field added here joins the check by itself. The float is
    // compared exactly.
    bool operator==(const RemoteFields&) const = default;
};

// Copies the values, so a later refresh of the handler leaves an earlier snapshot alone. The lists
// compare by position, and a remote value missing here could change on a refused answer without
// being noticed.
RemoteFields FieldsOf(const RemoteSettingsHandler& h) {
    return {{h.inters_ads_before_ratio, h.inters_ads_after_ratio, h.admob_banner_ratio, h.fan_banner_ratio,
             h.admob_interstitial_ratio, h.fan_interstitial_ratio, h.admob_ratio, h.richadx_ratio},
            {h.display_home_ads, h.display_banner_ads, h.display_interstitial_ads, h.display_video_ads},
            {h.admob_banner_id, h.admob_interstitial_id, h.fan_banner_id, h.fan_interstitial_id, h.richadx_banner_id,
             h.richadx_interstitial_id},
            h.delay_interstital_time};
}

// Holds at least one value of each kind in RemoteFields: whole number, flag, text and float. It
// must stay acceptable to ApplyAnswer, or RemoteSettingsJson reports every input as broken.
constexpr std::string_view kGoodAnswer =
    R"({"inters_ads_before_ratio": 30, "inters_ads_after_ratio": 70, "display_banner_ads": false,
        "delay_interstital_time": 4.5, "admob_banner_id": "good-banner", "richadx_ratio": 20})";

}  // namespace

// Checks both outcomes of a parse: a refusal must give an error that starts with the source name
// and keep no events, while an accepted script must hold ordered events with values in range.
std::string InputScriptLine(std::string_view input) {
    InputScript script;
    std::string error;
    const bool ok = script.Parse(input, "fuzz", error);
    if (!ok) {
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        if (error.rfind("fuzz:", 0) != 0) return "a refused script names no line: \"" + error + "\"";
        if (!script.events().empty()) return "a refused script kept events";
        return "";
    }
    long long last = 0;
    for (const ScriptedInput& item : script.events()) {
        // Several events may share a frame: 3, 3, 5 passes, while 5, 3 is reported.
        if (item.frame < 0 || item.frame < last) return "events out of frame order";
        last = item.frame;
        const InputEvent& e = item.event;
        switch (e.kind) {
            case InputEvent::Kind::Pointer:
                if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y))
                    return "a pointer event at a point that is not finite";
                break;
            case InputEvent::Kind::Slider:
                // Written as a negated range so that NaN is caught too: every comparison with NaN
                // is false, and "below 0 or above 1" would let it through.
                if (!(e.value >= 0 && e.value <= 1)) return "a slider value outside 0..1";
                break;
            case InputEvent::Kind::Click:
                if (e.target.empty()) return "a click that names nothing";
                break;
            default: break;
        }
    }
    return "";
}

namespace {

// Every getter on every key the input holds, as each reader may ask, then the
// readers of the game's own settings.
std::string SettingsBroken(const Settings& settings, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        // Most results are dropped on purpose: the getters are called on values of every JSON type
        // to show that none of them crashes or throws.
        settings.Has(key);
        settings.GetString(key, "x");
        settings.GetInt(key, 7);
        // A JSON number can be finite as a double yet too large for a float, such as 1e300, and
        // must not come out as infinity.
        const float f = settings.GetFloat(key, 1.5f);
        if (!std::isfinite(f)) return "'" + key + "' reads as a float that is not finite";
        settings.GetBool(key, true);
        settings.GetStringList(key, {"x"});
        settings.ArraySize(key);
    }
    const WebRequestOptions web = WebRequestOptions::FromSettings(settings);
    // The negation also catches NaN, and a time-out of exactly 0 is refused.
    if (!(web.timeoutSeconds > 0 && web.timeoutSeconds <= WebRequestOptions::kMaxTimeoutSeconds))
        return "web time-out " + std::to_string(web.timeoutSeconds);
    if (web.maxBodyBytes == 0) return "a web body cap of 0";
    for (std::string_view prefix : {"ads.simulation.mediation", "ads.simulation.direct"}) {
        const ads::SimulatedAdsConfig sim = ads::SimulatedAdsConfig::FromSettings(settings, prefix);
        if (!FiniteFormat(sim.banner) || !FiniteFormat(sim.interstitial) || !FiniteFormat(sim.rewardedVideo))
            return std::string(prefix) + ": a simulated advert time or fill rate out of range";
    }
    return "";
}

// Gives the overlay something to collide with: nested objects, numbers and an array, which an
// input may replace, extend or contradict with another type.
constexpr std::string_view kBaseSettings =
    R"({"webService": {"timeoutSeconds": 10, "maxBodyBytes": 1048576},
        "ads": {"simulation": {"mediation": {"banner": {"fillRate": 1}}}}, "list": [1, 2]})";

}  // namespace

// The keys come from a separate parse of the input. Text that this parse rejects is still given to
// both Settings objects, with no keys to ask for, so only the fixed readers at the end of
// SettingsBroken run on it.
std::string SettingsJson(std::string_view input) {
    std::vector<std::string> keys;
    // With exceptions off, bad text gives a discarded value instead of a throw, which would count
    // as a finding.
    const Json doc = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_discarded()) CollectKeys(doc, "", 0, keys);

    // As the game's own file, and as the player's file laid over the game's.
    Settings alone;
    // The outcome of the load is not looked at: after bad text, too, the getters and readers must
    // give usable values.
    alone.LoadText(input, "fuzz");
    if (std::string broken = SettingsBroken(alone, keys); !broken.empty()) return "loaded: " + broken;
    Settings layered;
    layered.LoadText(kBaseSettings, "base");
    layered.OverlayText(input, "fuzz");
    if (std::string broken = SettingsBroken(layered, keys); !broken.empty()) return "laid over: " + broken;
    return "";
}

// Applies a known good answer first and the input second, through the same handler, so the good
// values are the baseline that a refused input must leave untouched.
std::string RemoteSettingsJson(std::string_view input) {
    RemoteConfig& remote = RemoteConfig::Instance();
    remote.Stop();
    if (!remote.ApplyAnswer(kGoodAnswer, "good")) return "the good answer was refused";
    RemoteSettingsHandler handler;
    handler.HandleRemoteUpdate();
    const RemoteFields good = FieldsOf(handler);

    const bool taken = remote.ApplyAnswer(input, "fuzz");
    handler.HandleRemoteUpdate();
    const RemoteFields now = FieldsOf(handler);
    // Comes before the checks, so that a finding returned below also leaves the shared
    // RemoteConfig stopped.
    remote.Stop();
    // Tested in one direction only: an accepted answer may change the values or repeat them.
    if (!taken && now != good) return "a refused answer changed the values";
    // Half of the int range, 1073741823, so that two ratios at the limit still add up without
    // overflow (2147483646). The limit holds whether or not the answer was taken.
    constexpr int kMaxRatio = std::numeric_limits<int>::max() / 2;
    for (int r : now.ratios)
        if (r < 0 || r > kMaxRatio) return "ratio " + std::to_string(r) + " taken";
    if (!std::isfinite(now.delay)) return "an interstitial delay that is not finite";
    return "";
}

}  // namespace bv::fuzz
