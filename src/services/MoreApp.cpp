/*
 * Turns the cross-promotion answer text into an AdsInfo record. ParseMoreApp wraps the text in a
 * Parse, whose GetAdsInfo parses it with exceptions off, checks the kind of each container before
 * reading it and hands single entries to the small readers above it. The record is built locally
 * and returned only at the end, so a refused answer gives the caller a reason and no half-filled
 * record.
 */
#include "services/MoreApp.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace bv {
namespace MoreApp {
namespace {

using Json = nlohmann::json;

// The text form of a value: strings as they are, numbers and booleans as
// written in JSON, null as empty, objects and arrays as their JSON text.
std::string TextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    // The indent of -1 keeps the text on one line, and the replace handler stops dump from
    // throwing on invalid UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `into` takes the text form of object[key] when the key is there.
void Take(const Json& object, std::string_view key, std::string& into) {
    const auto it = object.find(key);
    // A missing key leaves the field's default, while a null value overwrites it with empty text.
    if (it != object.end()) into = TextOf(*it);
}

Number_level_passed_to_rate getNumber_level_passed_to_rate(const Json& d) {
    Number_level_passed_to_rate record;
    // A value of the wrong kind still yields a record, with the default condition of 10.
    if (!d.is_object()) return record;
    if (const auto it = d.find(Parse::RATE_CONDITION); it != d.end()) record.SetRateCondition(TextOf(*it));
    return record;
}

AdsItemType2 getSmartMoreAppItem(const Json& d) {
    AdsItemType2 item;
    Take(d, Parse::URL, item.storeUrl);
    Take(d, Parse::IMAGEURL, item.imageUrl);
    // Optional: the tiles show it as their caption when it is given.
    Take(d, Parse::TITLE, item.title);
    return item;
}

AdsItemType2 GetMoreApp(const Json& d) {
    AdsItemType2 item;
    Take(d, Parse::APPURL, item.storeUrl);
    Take(d, Parse::TITLE, item.title);
    Take(d, Parse::DESCRIPTION, item.description);
    Take(d, Parse::THUMBNAILURL, item.imageUrl);
    // The number goes through its text: 4 becomes "4" and reads as 4, while 4.5 becomes "4.5", is
    // not a whole number and reads as 0.
    if (const auto it = d.find(Parse::STAR); it != d.end()) item.stars = DecimalOrZero(TextOf(*it));
    return item;
}

std::optional<AdsInfo> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

int DecimalOrZero(std::string_view text) {
    // from_chars accepts a leading minus but not a plus, so the plus is taken off first: "+5"
    // reads as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up and fit an int: "12a", " 5" and "3000000000" all give 0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

void Number_level_passed_to_rate::SetRateCondition(std::string_view text) { rate_condition = DecimalOrZero(text); }

std::optional<AdsInfo> Parse::GetAdsInfo(std::string* why) const {
    // With the last argument false, bad input comes back as a discarded value instead of an
    // exception.
    const Json root = Json::parse(JsonData, nullptr, false);
    if (root.is_discarded()) return Refuse(why, "not JSON");
    if (!root.is_object()) return Refuse(why, std::string("the answer is ") + root.type_name() + ", not an object");

    AdsInfo info;
    if (const auto it = root.find(NUMBER_LEVEL_PASSED_TO_RATE); it != root.end())
        info.number_level_passed_to_rate = getNumber_level_passed_to_rate(*it);
    if (const auto smart = root.find(SMART_MORE_APP); smart != root.end()) {
        if (!smart->is_object()) return Refuse(why, "\"smart_more_app\" is not an object");
        // A big ad of the wrong kind is passed over and the answer still counts, unlike a small-ad
        // list of the wrong kind below.
        if (const auto big = smart->find(BIG_AD); big != smart->end() && big->is_object())
            info.smart_more_app.big_ad = getSmartMoreAppItem(*big);
        if (const auto small = smart->find(SMALL_AD); small != smart->end()) {
            if (!small->is_array()) return Refuse(why, "\"small_ad\" is not an array");
            for (const Json& entry : *small)
                if (entry.is_object()) info.smart_more_app.small_ad.push_back(getSmartMoreAppItem(entry));
        }
    }
    if (const auto more = root.find(MORE_APP); more != root.end()) {
        if (!more->is_array()) return Refuse(why, "\"more_app\" is not an array");
        // When the first entry is not an object, more_app stays empty; the second entry is not
        // tried in its place.
        if (!more->empty() && more->front().is_object()) info.more_app = GetMoreApp(more->front());
    }
    return info;
}

}  // namespace MoreApp

std::optional<MoreApp::AdsInfo> ParseMoreApp(std::string_view text, std::string* why) {
    return MoreApp::Parse(std::string(text)).GetAdsInfo(why);
}

}  // namespace bv
