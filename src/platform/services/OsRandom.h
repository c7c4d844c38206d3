#pragma once
// Numbers from the operating system's random source (getrandom), for values
// that must differ between installs even when two start in the same clock
// tick: the device id, tokens. Not the seeded engine generator, which is for
// gameplay and must replay the same.
#include <cstdint>

namespace bv {

// A number drawn uniformly from 0 to bound - 1 (bound > 0; 0 gives 0).
std::uint32_t OsRandomBelow(std::uint32_t bound);

}  // namespace bv
