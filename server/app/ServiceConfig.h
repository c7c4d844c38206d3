#pragma once
// What the service answers with, from service.json in its data folder. The
// file is written with these defaults at first start, so a maintainer has one
// place to edit; a file that is broken is logged and left alone (the defaults
// serve until it is fixed), and a field of the wrong type falls back alone.
//
//     {
//       "packageId": "com.brickvolley.game",
//       "update": { "version": "1.0.6", "notes": ["..."], "url": "market://details?id=..." },
//       "remoteSettings": { "display_home_ads": true, "inters_ads_before_ratio": 50, ... },
//       "promotion": {
//         "pictureBase": "",            // empty: the address the request came to
//         "rateCondition": 10,
//         "bigAd": { "url": "...", "picture": "banner" },
//         "smallAds": [ { "url": "...", "picture": "tile-1" }, ... ],
//         "moreApps": [ { "url": "...", "title": "...", "description": "...", "picture": "icon", "star": 4 } ]
//       }
//     }
#include <filesystem>
#include <string>
#include <vector>

namespace bv::service {

struct PromoItem {
    std::string url;      // the store page opened by a tap
    std::string picture;  // a name served at /pictures/<name>.png
    std::string title;
    std::string description;
    int star = 0;
};

struct ServiceConfig {
    std::string packageId = "com.brickvolley.game";
    std::string updateVersion = "1.0.6";
    std::vector<std::string> updateNotes;
    std::string updateUrl;
    std::string remoteSettingsJson;  // a JSON object, as text
    std::string pictureBase;
    int rateCondition = 10;
    bool hasBigAd = true;
    PromoItem bigAd;
    std::vector<PromoItem> smallAds;
    std::vector<PromoItem> moreApps;

    static constexpr const char* kFileName = "service.json";
    static ServiceConfig Defaults();
    // The defaults as service.json holds them (indented JSON, a newline at the end).
    static std::string DefaultsText();
    // Reads dataDir/service.json, writing the defaults there first when it is missing.
    static ServiceConfig LoadOrCreate(const std::filesystem::path& dataDir);
    // Reads `file` (an operator's, e.g. /etc/brickvolley-service/service.json),
    // never writing it; a missing or broken file is logged and the defaults serve.
    static ServiceConfig Load(const std::filesystem::path& file);
};

}  // namespace bv::service
