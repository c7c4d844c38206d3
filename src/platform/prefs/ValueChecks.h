#pragma once
// The checks a stored value must pass before the game trusts it: a number in
// its range (and finite), a text within its length. The local store's checked
// reads (CheckedPrefs.h) and the progress snapshot (profile/ProgressSnapshot.h,
// which the service checks too) both use these, so they refuse the same values.
// Each returns nothing when the value passes, else what is wrong with it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace bv::checks {

inline std::optional<std::string> IntInRange(std::int64_t value, std::int64_t lo, std::int64_t hi) {
    if (value >= lo && value <= hi) return std::nullopt;
    return "holds " + std::to_string(value) + ", outside " + std::to_string(lo) + ".." + std::to_string(hi);
}

inline std::optional<std::string> FloatInRange(double value, double lo, double hi) {
    if (!std::isfinite(value)) return std::string("holds a value that is not a finite number");
    if (value >= lo && value <= hi) return std::nullopt;
    return "holds " + std::to_string(value) + ", outside " + std::to_string(lo) + ".." + std::to_string(hi);
}

inline std::optional<std::string> TextWithin(std::size_t bytes, std::size_t maxBytes) {
    if (bytes <= maxBytes) return std::nullopt;
    return "holds " + std::to_string(bytes) + " bytes of text, over the " + std::to_string(maxBytes) + "-byte limit";
}

}  // namespace bv::checks
