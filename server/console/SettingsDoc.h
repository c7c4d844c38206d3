#pragma once
// One settings version: everything the game fetches, as one JSON document
//
//     {"remoteSettings": {...}, "update": {"version", "notes": [...], "url"},
//      "promotion": {"rateCondition", "bigAd": {"url", "picture"} or null,
//                    "smallAds": [{"url", "picture"}], "moreApps": [{"url", "title", "description", "picture", "star"}]}}
//
// and the checks every save passes. The remote-settings rows come from the
// game's own table (services/RemoteSettingsKeys.h): a key has the type and
// range the game's parser accepts, and nothing else is let through.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ServiceConfig.h"
#include "services/RemoteSettingsKeys.h"

namespace bv::service {

using SettingsJson = nlohmann::ordered_json;

// The game's own limits, checked on every save.
struct SettingsLimits {
    static constexpr std::size_t kMaxText = 512;         // a remote text value, a link
    static constexpr std::size_t kMaxTitle = 80;
    static constexpr std::size_t kMaxDescription = 300;
    static constexpr std::size_t kMaxNotes = 20;          // update notes, each a line
    static constexpr std::size_t kMaxNoteLength = 200;
    static constexpr std::size_t kMaxSmallAds = 6;
    static constexpr std::size_t kMaxMoreApps = 12;
    static constexpr std::size_t kMaxPictureBytes = 2 << 20;  // the game's moreApps.maxPictureBytes
    static constexpr int kMaxPictureSide = 2048;              // and moreApps.maxPictureSide
};

// The first version, from service.json.
SettingsJson SeedDocument(const ServiceConfig& config);
// What the game-facing addresses answer with for `doc` (the rest of `base`,
// package id and picture base, stays as service.json has it).
ServiceConfig ConfigFromDocument(const ServiceConfig& base, const SettingsJson& doc);

// Every problem of `doc`, one line each; empty when it may be saved.
// `pictureKnown` says whether a picture name can be served.
std::vector<std::string> CheckDocument(const SettingsJson& doc, const std::function<bool(const std::string&)>& pictureKnown);

// A value typed into a form for remote key `key`, as the JSON the game will
// read; nothing (with `why`) when the game's parser would refuse it.
std::optional<SettingsJson> ParseRemoteValue(const remote_keys::Key& key, std::string_view text, std::string& why);
// The JSON value shown back in a form field.
std::string RemoteValueText(const SettingsJson& value);

bool LinkOk(std::string_view url);
bool VersionTextOk(std::string_view version);
bool PlainLine(std::string_view text, std::size_t maxLength);

// What changed from `a` to `b`: one row per leaf path ("remoteSettings.admob_ratio").
struct DiffRow {
    std::string path, before, after;  // "" when absent on that side
};
std::vector<DiffRow> DiffDocuments(const SettingsJson& a, const SettingsJson& b);

}  // namespace bv::service
