/*
 * Turns a JSON file into the ServiceConfig that the service answers from, and writes the built-in
 * defaults out in the same shape. Load starts from Defaults() and overlays the fields it can use,
 * so a partial file still yields a complete configuration. LoadOrCreate writes the defaults when
 * no file exists and otherwise hands over to Load, which never writes. ToJson and Load spell the
 * same keys separately, so a key changed in one must change in the other.
 */
#include "app/ServiceConfig.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "app/AtomicFile.h"
#include "app/ServiceLog.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "CONFIG";
// 1 << 20 is 1048576 bytes; a file of exactly that size is still accepted, since the check refuses
// only larger ones.
constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;
using Json = nlohmann::ordered_json;

// Without `full` the item carries just its link and picture, the form used for the big and small
// ads; ReadItem accepts all five fields for either kind.
Json ItemJson(const PromoItem& item, bool full) {
    Json j = {{"url", item.url}, {"picture", item.picture}};
    if (full) {
        j["title"] = item.title;
        j["description"] = item.description;
        j["star"] = item.star;
    }
    return j;
}

Json ToJson(const ServiceConfig& c) {
    Json j;
    j["packageId"] = c.packageId;
    j["update"] = {{"version", c.updateVersion}, {"notes", c.updateNotes}, {"url", c.updateUrl}};
    // The settings are kept as text, so they are parsed here to nest as an object instead of a
    // quoted string. Json::parse throws on malformed text, so remoteSettingsJson must hold valid
    // JSON.
    j["remoteSettings"] = Json::parse(c.remoteSettingsJson);
    Json promo;
    promo["pictureBase"] = c.pictureBase;
    promo["rateCondition"] = c.rateCondition;
    promo["bigAd"] = ItemJson(c.bigAd, false);
    // Starting from an explicit array makes an empty list come out as []; otherwise it would be
    // null, which ReadItems rejects as not an array.
    promo["smallAds"] = Json::array();
    for (const auto& item : c.smallAds) promo["smallAds"].push_back(ItemJson(item, false));
    promo["moreApps"] = Json::array();
    for (const auto& item : c.moreApps) promo["moreApps"].push_back(ItemJson(item, true));
    j["promotion"] = promo;
    return j;
}

// Reads one field; a value of another type keeps the default and says so.
template <typename T>
void Read(const Json& parent, const char* key, T& out, const std::string& where) {
    auto it = parent.find(key);
    if (it == parent.end()) return;
    try {
        // get throws before the assignment happens, so `out` keeps the value it came in with.
        // Number kinds convert without an exception: 4.7 read into an int gives 4.
        out = it->template get<T>();
    } catch (const Json::exception&) {
        LogWarning(kTag, where + "." + key + " has the wrong type; using the default");
    }
}

// Fields absent from `j` stay empty (star 0); they are not filled from the default item that this
// one replaces.
PromoItem ReadItem(const Json& j, const std::string& where) {
    PromoItem item;
    if (!j.is_object()) {
        LogWarning(kTag, where + " is not an object; left empty");
        return item;
    }
    Read(j, "url", item.url, where);
    Read(j, "picture", item.picture, where);
    Read(j, "title", item.title, where);
    Read(j, "description", item.description, where);
    Read(j, "star", item.star, where);
    return item;
}

std::vector<PromoItem> ReadItems(const Json& parent, const char* key, std::vector<PromoItem> fallback) {
    auto it = parent.find(key);
    if (it == parent.end()) return fallback;
    if (!it->is_array()) {
        LogWarning(kTag, std::string("promotion.") + key + " is not an array; using the default");
        return fallback;
    }
    // An array in the file replaces the whole default list, so [] means no items. An element that
    // is not an object still takes its place as an empty item, keeping the indexes in step with
    // the file.
    std::vector<PromoItem> items;
    for (std::size_t i = 0; i < it->size(); ++i)
        items.push_back(ReadItem((*it)[i], std::string("promotion.") + key + "." + std::to_string(i)));
    return items;
}

}  // namespace

// Sets only what the member initialisers in the struct do not: packageId, updateVersion and
// rateCondition, for instance, get their defaults there.
ServiceConfig ServiceConfig::Defaults() {
    ServiceConfig c;
    c.updateNotes = {"Smoother volleys on crowded boards", "Three new ball skins in the shop",
                     "Daily rewards wait past midnight"};
    c.updateUrl = "market://details?id=com.brickvolley.game";
    Json remote = {{"display_home_ads", true},         {"display_banner_ads", true},
                   {"display_interstitial_ads", true}, {"display_video_ads", true},
                   {"inters_ads_before_ratio", 50},    {"inters_ads_after_ratio", 50},
                   {"delay_interstital_time", 5},      {"admob_banner_ratio", 50},
                   {"fan_banner_ratio", 50},           {"admob_interstitial_ratio", 50},
                   {"fan_interstitial_ratio", 50},     {"admob_ratio", 50},
                   {"richadx_ratio", 50}};
    c.remoteSettingsJson = remote.dump();
    c.bigAd = {"market://details?id=com.brickvolley.towers", "banner", "", "", 0};
    c.smallAds = {{"market://details?id=com.brickvolley.orbit", "tile-1", "", "", 0},
                  {"market://details?id=com.brickvolley.cascade", "tile-2", "", "", 0},
                  {"market://details?id=com.brickvolley.lanes", "tile-3", "", "", 0}};
    c.moreApps = {{"market://details?id=com.brickvolley.blocks", "icon", "Brick Volley Blocks",
                   "Stack, aim and clear: the puzzle cousin of Brick Volley.", 4}};
    return c;
}

std::string ServiceConfig::DefaultsText() { return ToJson(Defaults()).dump(2) + "\n"; }

ServiceConfig ServiceConfig::LoadOrCreate(const std::filesystem::path& dataDir) {
    const auto path = dataDir / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        ServiceConfig c = Defaults();
        // A failed write costs only the file: the defaults are returned either way.
        if (!WriteFileAtomic(path, ToJson(c).dump(2) + "\n", 0644))
            LogWarning(kTag, "cannot write the default '" + path.string() + "'; serving the defaults");
        else LogInfo(kTag, "wrote the default configuration to '" + path.string() + "'");
        return c;
    }
    return Load(path);
}

ServiceConfig ServiceConfig::Load(const std::filesystem::path& path) {
    ServiceConfig c = Defaults();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        LogError(kTag, "'" + path.string() + "' does not exist; serving the defaults");
        return c;
    }
    // The order matters: the size is asked only of a regular file. If file_size fails it returns
    // the largest uintmax_t, which exceeds the limit, so that file is refused too.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxConfigBytes) {
        LogError(kTag, "'" + path.string() + "' is not a regular file under 1 MB; serving the defaults");
        return c;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // catches.
    Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogError(kTag, "'" + path.string() + "' is not a JSON object; serving the defaults");
        return c;
    }
    Read(j, "packageId", c.packageId, "");
    if (auto u = j.find("update"); u != j.end() && u->is_object()) {
        Read(*u, "version", c.updateVersion, "update");
        Read(*u, "notes", c.updateNotes, "update");
        Read(*u, "url", c.updateUrl, "update");
    }
    if (auto r = j.find("remoteSettings"); r != j.end()) {
        // The object replaces the default settings as a whole, with no merging by key: a file with
        // only {"admob_ratio": 30} serves that single setting.
        if (r->is_object()) c.remoteSettingsJson = r->dump();
        else LogWarning(kTag, "remoteSettings is not an object; using the default");
    }
    if (auto p = j.find("promotion"); p != j.end() && p->is_object()) {
        Read(*p, "pictureBase", c.pictureBase, "promotion");
        Read(*p, "rateCondition", c.rateCondition, "promotion");
        if (auto b = p->find("bigAd"); b != p->end()) {
            // An explicit null turns the big ad off, while a missing key keeps the default one.
            // After null, bigAd still holds the default item, so hasBigAd must be consulted first.
            c.hasBigAd = !b->is_null();
            if (c.hasBigAd) c.bigAd = ReadItem(*b, "promotion.bigAd");
        }
        c.smallAds = ReadItems(*p, "smallAds", c.smallAds);
        c.moreApps = ReadItems(*p, "moreApps", c.moreApps);
    }
    return c;
}

}  // namespace bv::service
