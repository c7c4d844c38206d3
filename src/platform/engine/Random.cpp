/*
 * Wraps a single shared 64-bit Mersenne Twister; integers, floats and unit values draw from the
 * same stream, so adding or removing one draw shifts the results after it.
 */
#include "platform/engine/Random.h"

#include <random>

namespace bv {
namespace {

struct State {
    uint64_t seed = 0;
    std::mt19937_64 engine{0};
};

State& S() {
    static State s;
    return s;
}

// 53 random bits mapped onto [0, 1]; both ends reachable.
double Unit() { return static_cast<double>(S().engine() >> 11) / static_cast<double>((1ULL << 53) - 1); }

}  // namespace

void Random::Seed(uint64_t seed) {
    S().seed = seed;
    S().engine.seed(seed);
}

uint64_t Random::seed() { return S().seed; }

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Widening before the subtraction keeps b - a from overflowing int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    // The limit is a multiple of span; draws at or above it would favour low remainders.
    do r = S().engine();
    while (r >= limit);
    return static_cast<int>(a + static_cast<int64_t>(r % span));
}

float Random::Range(float a, float b) { return static_cast<float>(a + (static_cast<double>(b) - a) * Unit()); }

float Random::value() { return static_cast<float>(Unit()); }

}  // namespace bv
