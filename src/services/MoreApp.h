#pragma once
// The cross-promotion answer and the records it is read into (namespace
// MoreApp). The answer is a JSON object; every key is optional:
//
//     {"number_level_passed_to_rate": {"rate_condition": "5"},
//      "smart_more_app": {"big_ad": {"url": "...", "image": "..."},
//                         "small_ad": [{"url": "...", "image": "..."}, ...]},
//      "more_app": [{"appUrl": "...", "title": "...", "description": "...",
//                    "thumbnailUrl": "...", "star": 4}, ...]}
//
// Values are taken through their text form (4 and "4" read alike). An answer
// that is not an object, or whose "smart_more_app" is not an object, or whose
// "small_ad" or "more_app" is not an array, is no answer at all. An ad entry
// that is not an object is skipped. Only the first "more_app" entry is read.
//
// ParseMoreApp is a plain function over the answer text (fuzzed on its own).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

class Sprite;

namespace MoreApp {

struct AdsItemType1 {
    std::string storeUrl;
    std::string imageUrl;
    // The downloaded picture; null until it has arrived and decoded.
    std::shared_ptr<const Sprite> sprite;
};

struct AdsItemType2 : AdsItemType1 {
    std::string title;
    std::string description;
    int stars = 0;
};

struct Number_level_passed_to_rate {
    int rate_condition = 10;
    // The text as a decimal integer; 0 when it is not one.
    void SetRateCondition(std::string_view text);
};

struct Smart_more_app {
    std::optional<AdsItemType2> big_ad;
    std::vector<AdsItemType2> small_ad;
};

struct AdsInfo {
    std::optional<Number_level_passed_to_rate> number_level_passed_to_rate;
    Smart_more_app smart_more_app;
    std::optional<AdsItemType2> more_app;
};

// Key names of the answer.
struct Parse {
    static constexpr std::string_view NUMBER_LEVEL_PASSED_TO_RATE = "number_level_passed_to_rate";
    static constexpr std::string_view SMART_MORE_APP = "smart_more_app";
    static constexpr std::string_view RATE_CONDITION = "rate_condition";
    static constexpr std::string_view MORE_APP = "more_app";
    static constexpr std::string_view BIG_AD = "big_ad";
    static constexpr std::string_view SMALL_AD = "small_ad";
    static constexpr std::string_view URL = "url";
    static constexpr std::string_view APPURL = "appUrl";
    static constexpr std::string_view IMAGEURL = "image";
    static constexpr std::string_view TITLE = "title";
    static constexpr std::string_view DESCRIPTION = "description";
    static constexpr std::string_view THUMBNAILURL = "thumbnailUrl";
    static constexpr std::string_view STAR = "star";

    explicit Parse(std::string text) : JsonData(std::move(text)) {}
    std::string JsonData;
    // A new AdsInfo, or nothing (with `why`) when the answer counts as none.
    std::optional<AdsInfo> GetAdsInfo(std::string* why = nullptr) const;
};

// A decimal integer (optional sign, nothing else) that fits an int; 0 otherwise.
int DecimalOrZero(std::string_view text);

}  // namespace MoreApp

std::optional<MoreApp::AdsInfo> ParseMoreApp(std::string_view text, std::string* why = nullptr);

}  // namespace bv
