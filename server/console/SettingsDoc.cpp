/*
 * Converts settings between the service's configuration and an editable JSON document with three
 * sections: remoteSettings, update and promotion. SeedDocument builds the document from a
 * ServiceConfig, and ConfigFromDocument lays one over a base configuration. ParseRemoteValue and
 * RemoteValueText translate single remote values from and to text, CheckDocument lists what is
 * wrong with a whole document, and DiffDocuments lists what differs between two. The functions
 * keep no state. A new field has to be added to the seeding, the checking and the conversion back
 * alike.
 */
#include "console/SettingsDoc.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "http/HttpTypes.h"

namespace bv::service {
namespace {

using Json = SettingsJson;
using remote_keys::Kind;

// full is set for moreApps entries; the big ad and small ads carry only a link and a picture,
// which is also what CheckDocument asks of them.
Json ItemJson(const PromoItem& item, bool full) {
    Json j = {{"url", item.url}, {"picture", item.picture}};
    if (full) {
        j["title"] = item.title;
        j["description"] = item.description;
        j["star"] = item.star;
    }
    return j;
}

// The defaults cover absent keys only: value() throws when a key is there but holds something
// other than a string, so the texts must have the types CheckDocument demands. Anything but an
// object gives a default item.
PromoItem ItemOf(const Json& j) {
    PromoItem item;
    if (!j.is_object()) return item;
    item.url = j.value("url", "");
    item.picture = j.value("picture", "");
    item.title = j.value("title", "");
    item.description = j.value("description", "");
    if (j.contains("star") && j["star"].is_number_integer()) item.star = j["star"].get<int>();
    return item;
}

// No dot, slash or upper-case letter gets through, so a name can't contain a path or a file
// extension.
bool PictureNameOk(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// Turns a document into one entry per leaf, with list places counted from 1:
// {"update":{"notes":["a"]}} gives the path update.notes.1 with the text "a", quotes included.
// Empty objects and lists count as leaves, so that a list which becomes empty still shows in a
// diff.
void Flatten(const Json& j, const std::string& path, std::map<std::string, std::string>& out) {
    if (j.is_object() && !j.empty()) {
        for (auto it = j.begin(); it != j.end(); ++it) Flatten(it.value(), path.empty() ? it.key() : path + "." + it.key(), out);
    } else if (j.is_array() && !j.empty()) {
        for (std::size_t i = 0; i < j.size(); ++i) Flatten(j[i], path + "." + std::to_string(i + 1), out);
    } else {
        // Dumping keeps types apart, since the number 5 and the string "5" give different texts.
        // The replace handler stops invalid UTF-8 from throwing.
        out[path] = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

// The length is counted in bytes, so accented letters use up more than one. Reading as unsigned
// char matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and fail the
// control character test. Empty text passes, so callers that need content check for it themselves.
bool PlainLine(std::string_view text, std::size_t maxLength) {
    if (text.size() > maxLength) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return IsUtf8(text);  // the game reads these as JSON text
}

bool LinkOk(std::string_view url) {
    if (!PlainLine(url, SettingsLimits::kMaxText) || url.find(' ') != std::string_view::npos) return false;
    for (std::string_view scheme : {"https://", "http://", "market://"})
        if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size()) return true;
    return false;
}

bool VersionTextOk(std::string_view v) {
    // "1.0.6": what the update check turns into its code by dropping the dots.
    if (v.empty() || v.size() > 32 || v.front() == '.' || v.back() == '.') return false;
    // Tracks whether the previous character was a dot, to refuse "1..6". Together with the test of
    // both ends, this means each dot sits between digits; "7" without dots is fine.
    bool lastDot = false;
    for (char c : v) {
        if (c == '.') {
            if (lastDot) return false;
            lastDot = true;
        } else if (c >= '0' && c <= '9') {
            lastDot = false;
        } else {
            return false;
        }
    }
    return true;
}

SettingsJson SeedDocument(const ServiceConfig& c) {
    Json doc;
    // Parsing with exceptions off yields a discarded value for bad text; that is not an object, so
    // the next line falls back to an empty one.
    Json remote = Json::parse(c.remoteSettingsJson, nullptr, false);
    doc["remoteSettings"] = remote.is_object() ? remote : Json::object();
    doc["update"] = {{"version", c.updateVersion}, {"notes", c.updateNotes}, {"url", c.updateUrl}};
    Json promo;
    promo["rateCondition"] = c.rateCondition;
    // The key is written even without a big ad; CheckDocument takes null as "none".
    promo["bigAd"] = c.hasBigAd ? ItemJson(c.bigAd, false) : Json(nullptr);
    // Set explicitly because a list nothing is pushed to would otherwise stay null, and
    // CheckDocument insists on an array.
    promo["smallAds"] = Json::array();
    for (const auto& item : c.smallAds) promo["smallAds"].push_back(ItemJson(item, false));
    promo["moreApps"] = Json::array();
    for (const auto& item : c.moreApps) promo["moreApps"].push_back(ItemJson(item, true));
    doc["promotion"] = promo;
    return doc;
}

// Starts from a copy of base, so settings the document doesn't cover keep their values, as does a
// section that is absent or not an object.
ServiceConfig ConfigFromDocument(const ServiceConfig& base, const SettingsJson& doc) {
    ServiceConfig c = base;
    if (doc.contains("remoteSettings") && doc["remoteSettings"].is_object()) c.remoteSettingsJson = doc["remoteSettings"].dump();
    if (doc.contains("update") && doc["update"].is_object()) {
        const Json& u = doc["update"];
        c.updateVersion = u.value("version", c.updateVersion);
        c.updateUrl = u.value("url", c.updateUrl);
        // Unlike version and url, notes don't fall back to base: an update section without them
        // means no notes.
        c.updateNotes.clear();
        if (u.contains("notes") && u["notes"].is_array())
            for (const auto& n : u["notes"])
                if (n.is_string()) c.updateNotes.push_back(n.get<std::string>());
    }
    if (doc.contains("promotion") && doc["promotion"].is_object()) {
        const Json& p = doc["promotion"];
        if (p.contains("rateCondition") && p["rateCondition"].is_number_integer()) c.rateCondition = p["rateCondition"].get<int>();
        // Null, absent or any other non-object means no big ad, and bigAd is then reset so nothing
        // of the base's ad remains.
        c.hasBigAd = p.contains("bigAd") && p["bigAd"].is_object();
        c.bigAd = c.hasBigAd ? ItemOf(p["bigAd"]) : PromoItem{};
        // Cleared before filling, so the document's lists replace those of base instead of adding
        // to them.
        c.smallAds.clear();
        c.moreApps.clear();
        if (p.contains("smallAds") && p["smallAds"].is_array())
            for (const auto& i : p["smallAds"]) c.smallAds.push_back(ItemOf(i));
        if (p.contains("moreApps") && p["moreApps"].is_array())
            for (const auto& i : p["moreApps"]) c.moreApps.push_back(ItemOf(i));
    }
    return c;
}

// Turns text into a JSON value of the key's kind. When the text doesn't fit, it returns nullopt
// and puts a message naming the key in why; on success why is left alone.
std::optional<SettingsJson> ParseRemoteValue(const remote_keys::Key& key, std::string_view text, std::string& why) {
    const std::string name(key.name);
    switch (key.kind) {
        case Kind::Bool:
            if (text == "true") return Json(true);
            if (text == "false") return Json(false);
            why = name + ": choose true or false";
            return std::nullopt;
        case Kind::Int: {
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars stops at the first character it can't use, so "12abc" gives 12 with end
            // at the 'a', and the end test refuses it. A number too large for 64 bits sets ec.
            // Leading spaces and a plus sign are refused as well.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
                why = name + ": a whole number is needed";
                return std::nullopt;
            }
            if (v < key.min || v > key.max) {
                why = name + ": must be from " + std::to_string(key.min) + " to " + std::to_string(key.max);
                return std::nullopt;
            }
            return Json(v);
        }
        case Kind::Float: {
            // strtod needs a closing NUL, which a string_view doesn't promise.
            const std::string t(text);
            char* end = nullptr;
            const double v = t.empty() || t.size() > 40 ? NAN : std::strtod(t.c_str(), &end);
            // The empty and length tests come first because end is still null in those cases.
            // strtod also reads "inf" and "nan", hence the finite test, and "1e39" is refused
            // because it is beyond FLT_MAX, about 3.4e38.
            if (t.empty() || t.size() > 40 || end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > FLT_MAX) {
                why = name + ": a number (such as 5 or 2.5) is needed";
                return std::nullopt;
            }
            // "5" stays the integer 5 (a number the game reads as 5.0 either way),
            // so re-saving a form shows no change that was not made.
            if (t.find_first_of(".eE") == std::string::npos && std::fabs(v) < 9e15) return Json(static_cast<std::int64_t>(v));
            // Reached by texts with a point or exponent, such as "2.5" or "5e-1", and by numbers
            // of 9e15 and more, near the limit where doubles stop holding every whole number.
            return Json(v);
        }
        case Kind::Text:
            if (!PlainLine(text, SettingsLimits::kMaxText)) {
                why = name + ": one line of at most " + std::to_string(SettingsLimits::kMaxText) + " characters";
                return std::nullopt;
            }
            return Json(std::string(text));
    }
    return std::nullopt;
}

// The way back from ParseRemoteValue: a string comes without its JSON quotes, so it can be parsed
// again unchanged, while true and 2.5 come out as "true" and "2.5".
std::string RemoteValueText(const SettingsJson& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

// Gathers the problems instead of stopping at the first, so they can be shown together; an empty
// result means the document is accepted. Throughout, contains() is tested before [], because
// reading a missing key of a const JSON object is undefined behavior, and the type is tested
// before get(), which throws on the wrong one.
std::vector<std::string> CheckDocument(const SettingsJson& doc, const std::function<bool(const std::string&)>& pictureKnown) {
    std::vector<std::string> out;
    if (!doc.is_object()) return {"the settings are not a JSON object"};
    // Remote settings: exactly what the game's parser takes.
    if (!doc.contains("remoteSettings") || !doc["remoteSettings"].is_object()) {
        out.push_back("remoteSettings must be an object");
    } else {
        for (auto it = doc["remoteSettings"].begin(); it != doc["remoteSettings"].end(); ++it) {
            const remote_keys::Key* key = remote_keys::Find(it.key());
            const Json& v = it.value();
            if (!key) {
                out.push_back("remoteSettings: '" + it.key() + "' is not a key the game reads");
                continue;
            }
            bool fits = false;
            switch (key->kind) {
                case Kind::Bool: fits = v.is_boolean(); break;
                case Kind::Int:
                    if (v.is_number_integer()) {
                        fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(key->max)
                                                       : v.get<std::int64_t>() >= key->min && v.get<std::int64_t>() <= key->max;
                    } else if (v.is_number_float()) {
                        const double d = v.get<double>();
                        // A float is accepted for an integer key when it is whole: 3.0 fits, 3.5
                        // does not.
                        fits = std::floor(d) == d && d >= key->min && d <= key->max;
                    }
                    break;
                case Kind::Float: fits = v.is_number() && std::fabs(v.get<double>()) <= FLT_MAX; break;
                case Kind::Text: fits = v.is_string() && PlainLine(v.get_ref<const std::string&>(), SettingsLimits::kMaxText); break;
            }
            // Only the first 40 bytes of the value are quoted, to keep the message short when a
            // text is far too long.
            if (!fits) out.push_back("remoteSettings." + it.key() + ": " + v.dump().substr(0, 40) + " does not fit its type or range");
        }
    }
    // The update offer.
    const Json* u = doc.contains("update") && doc["update"].is_object() ? &doc["update"] : nullptr;
    if (!u) {
        out.push_back("update must be an object");
    } else {
        if (!u->contains("version") || !(*u)["version"].is_string() || !VersionTextOk((*u)["version"].get<std::string>()))
            out.push_back("update.version: digits and dots, such as 1.0.7");
        if (!u->contains("url") || !(*u)["url"].is_string() || !LinkOk((*u)["url"].get<std::string>()))
            out.push_back("update.url: an https://, http:// or market:// link of at most 512 characters");
        if (!u->contains("notes") || !(*u)["notes"].is_array() || (*u)["notes"].size() > SettingsLimits::kMaxNotes) {
            out.push_back("update.notes: at most 20 lines");
        } else {
            // Adds one message per bad note, so two bad notes give the same line twice.
            for (const auto& n : (*u)["notes"])
                if (!n.is_string() || n.get<std::string>().empty() || !PlainLine(n.get<std::string>(), SettingsLimits::kMaxNoteLength))
                    out.push_back("update.notes: each note is one line of 1 to 200 characters");
        }
    }
    // The promotion lists.
    const Json* p = doc.contains("promotion") && doc["promotion"].is_object() ? &doc["promotion"] : nullptr;
    // The comma expression adds the message and then returns the list; without a promotion object
    // there is nothing left to check.
    if (!p) return out.push_back("promotion must be an object"), out;
    if (!p->contains("rateCondition") || !(*p)["rateCondition"].is_number_integer() ||
        (*p)["rateCondition"].get<std::int64_t>() < 1 || (*p)["rateCondition"].get<std::int64_t>() > 1000)
        out.push_back("promotion.rateCondition: levels passed before the rating prompt, 1 to 1000");
    // Checks one entry and names it by where, for example "promotion.smallAds.2". The name test
    // runs before pictureKnown, so that callback is only asked about well-formed names.
    auto item = [&](const Json& j, const std::string& where, bool full) {
        if (!j.is_object()) return out.push_back(where + " must be an object");
        if (!j.contains("url") || !j["url"].is_string() || !LinkOk(j["url"].get<std::string>()))
            out.push_back(where + ".url: an https://, http:// or market:// link");
        if (!j.contains("picture") || !j["picture"].is_string() || !PictureNameOk(j["picture"].get<std::string>()) ||
            !pictureKnown(j["picture"].get<std::string>()))
            out.push_back(where + ".picture: a picture the service has");
        if (!full) return;
        if (!j.contains("title") || !j["title"].is_string() || j["title"].get<std::string>().empty() ||
            !PlainLine(j["title"].get<std::string>(), SettingsLimits::kMaxTitle))
            out.push_back(where + ".title: one line of 1 to 80 characters");
        if (!j.contains("description") || !j["description"].is_string() ||
            !PlainLine(j["description"].get<std::string>(), SettingsLimits::kMaxDescription))
            out.push_back(where + ".description: one line of at most 300 characters");
        if (!j.contains("star") || !j["star"].is_number_integer() || j["star"].get<std::int64_t>() < 0 ||
            j["star"].get<std::int64_t>() > 5)
            out.push_back(where + ".star: 0 to 5");
    };
    // The big ad may be absent or null, whereas both lists below must be present, even if empty.
    if (p->contains("bigAd") && !(*p)["bigAd"].is_null()) item((*p)["bigAd"], "promotion.bigAd", false);
    auto list = [&](const char* key, std::size_t most, bool full) {
        // A list that is missing or too long gets this one message and its entries are not looked
        // at.
        if (!p->contains(key) || !(*p)[key].is_array() || (*p)[key].size() > most)
            return out.push_back(std::string("promotion.") + key + ": a list of at most " + std::to_string(most));
        for (std::size_t i = 0; i < (*p)[key].size(); ++i)
            item((*p)[key][i], std::string("promotion.") + key + "." + std::to_string(i + 1), full);
    };
    list("smallAds", SettingsLimits::kMaxSmallAds, false);
    list("moreApps", SettingsLimits::kMaxMoreApps, true);
    return out;
}

// Compares leaf by leaf: the first loop finds removed and changed paths, the second added ones. An
// empty side means the path is absent there; it can't be mistaken for a value, since even an empty
// string dumps as two quotes. List entries are matched by place, so removing the first of two
// different notes shows update.notes.1 as changed and update.notes.2 as removed.
std::vector<DiffRow> DiffDocuments(const SettingsJson& a, const SettingsJson& b) {
    std::map<std::string, std::string> fa, fb;
    Flatten(a, "", fa);
    Flatten(b, "", fb);
    std::vector<DiffRow> out;
    for (const auto& [path, value] : fa) {
        auto it = fb.find(path);
        if (it == fb.end()) out.push_back({path, value, ""});
        else if (it->second != value) out.push_back({path, value, it->second});
    }
    for (const auto& [path, value] : fb)
        if (!fa.count(path)) out.push_back({path, "", value});
    // Needed because added rows were appended after the others. The order is by text, so notes.10
    // comes before notes.2.
    std::sort(out.begin(), out.end(), [](const DiffRow& x, const DiffRow& y) { return x.path < y.path; });
    return out;
}

}  // namespace bv::service
