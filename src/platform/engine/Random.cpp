/*
 * Draws seeded random numbers from three separate engines, one for play and two for outside uses,
 * so outside draws never shift the play sequence. Random::Seed restarts all three from one number.
 */
#include "platform/engine/Random.h"

#include <random>

namespace bv {
namespace {

struct State {
    uint64_t seed = 0;
    std::mt19937_64 play{0};
    std::mt19937_64 adverts{0};
    std::mt19937_64 reminders{0};
};

State& S() {
    static State s;
    return s;
}

// SplitMix64's finaliser: the outside streams' seeds, far from the play's and
// from each other even for neighbouring seeds.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// 53 random bits mapped onto [0, 1]; both ends reachable.
double Unit(std::mt19937_64& engine) {
    // The top 53 bits fit a double exactly, and dividing by 2^53 - 1 turns the largest draw into
    // exactly 1.
    return static_cast<double>(engine() >> 11) / static_cast<double>((1ULL << 53) - 1);
}

// Returns a value from a up to but not including b; an empty range returns a without using a draw.
int RangeOf(std::mt19937_64& engine, int a, int b) {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // For a = 3 and b = 7, span is 4 and limit is 2^64 - 4, a multiple of 4, so r % 4 gives 3 to 6
    // evenly.
    uint64_t r;
    do r = engine();
    while (r >= limit);
    return static_cast<int>(a + static_cast<int64_t>(r % span));
}

}  // namespace

void Random::Seed(uint64_t seed) {
    S().seed = seed;
    S().play.seed(seed);
    S().adverts.seed(Mix(seed ^ 0xAD5ULL));
    S().reminders.seed(Mix(seed ^ 0x4E07ULL));
}

uint64_t Random::seed() { return S().seed; }

int Random::Range(int a, int b) { return RangeOf(S().play, a, b); }

// Unlike the int overload, this can return b, and it uses a draw even when a equals b.
float Random::Range(float a, float b) { return static_cast<float>(a + (static_cast<double>(b) - a) * Unit(S().play)); }

float Random::value() { return static_cast<float>(Unit(S().play)); }

namespace {
std::mt19937_64& StreamOf(OutsideRandom::Use use) {
    return use == OutsideRandom::Use::Adverts ? S().adverts : S().reminders;
}
}  // namespace

int OutsideRandom::Range(Use use, int a, int b) { return RangeOf(StreamOf(use), a, b); }

float OutsideRandom::value(Use use) { return static_cast<float>(Unit(StreamOf(use))); }

}  // namespace bv
