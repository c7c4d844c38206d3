#pragma once
// Integer arithmetic on numbers that come from stored data or level texts:
// at the 32-bit limits it stops instead of wrapping (which is undefined
// behaviour in C++). Callers that must say so compare with the limits.
#include <cstdint>
#include <limits>

namespace bv {

constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

constexpr std::int32_t SaturatingMul(std::int32_t a, std::int32_t b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    if (product > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (product < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(product);
}

// True when a + b would leave the 32-bit range (SaturatingAdd then stops).
constexpr bool AddOverflows(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min();
}

}  // namespace bv
