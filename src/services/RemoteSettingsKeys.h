#pragma once
// Every remote-settings key the game reads, with the type and range its parser
// accepts. One table for both sides: the game declares these keys to
// RemoteConfig (a value that does not fit is refused there), and the maker's
// console checks every edit against the same rows, so the two cannot drift.
//
// Header only and free of the game's types: brickvolley-service includes it too.
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace bv::remote_keys {

enum class Kind { Bool, Int, Float, Text };

struct Key {
    std::string_view name;
    Kind kind;
    std::int32_t min = std::numeric_limits<std::int32_t>::min();  // ints only
    std::int32_t max = std::numeric_limits<std::int32_t>::max();
    std::string_view meaning;
};

// Ratios are draw weights added in pairs (before + after); a negative weight or
// one whose sum could overflow is refused.
inline constexpr std::int32_t kMaxRatio = std::numeric_limits<std::int32_t>::max() / 2;

inline constexpr std::array<Key, 19> kKeys{{
    {"display_home_ads", Kind::Bool, 0, 0, "Open the cross-promotion panel on the play screen without a chosen level"},
    {"display_banner_ads", Kind::Bool, 0, 0, "Show banners"},
    {"display_interstitial_ads", Kind::Bool, 0, 0, "Show interstitials"},
    {"display_video_ads", Kind::Bool, 0, 0, "Load rewarded videos at start-up"},
    {"admob_banner_id", Kind::Text, 0, 0, "Banner unit id of the direct ads path"},
    {"admob_interstitial_id", Kind::Text, 0, 0, "Interstitial unit id of the direct ads path"},
    {"fan_banner_id", Kind::Text, 0, 0, "Banner placement id of the second network"},
    {"fan_interstitial_id", Kind::Text, 0, 0, "Interstitial placement id of the second network"},
    {"delay_interstital_time", Kind::Float, 0, 0, "Interstitial delay in seconds"},
    {"admob_banner_ratio", Kind::Int, 0, kMaxRatio, "Banner weight, direct path"},
    {"fan_banner_ratio", Kind::Int, 0, kMaxRatio, "Banner weight, second network"},
    {"admob_interstitial_ratio", Kind::Int, 0, kMaxRatio, "Interstitial weight, direct path"},
    {"fan_interstitial_ratio", Kind::Int, 0, kMaxRatio, "Interstitial weight, second network"},
    {"admob_ratio", Kind::Int, 0, kMaxRatio, "Direct path weight"},
    {"richadx_ratio", Kind::Int, 0, kMaxRatio, "Third network weight"},
    {"richadx_banner_id", Kind::Text, 0, 0, "Banner unit id of the third network"},
    {"richadx_interstitial_id", Kind::Text, 0, 0, "Interstitial unit id of the third network"},
    {"inters_ads_before_ratio", Kind::Int, 0, kMaxRatio, "Weight of an interstitial before a level"},
    {"inters_ads_after_ratio", Kind::Int, 0, kMaxRatio, "Weight of an interstitial after a level"},
}};

inline constexpr const Key* Find(std::string_view name) {
    for (const Key& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

}  // namespace bv::remote_keys
