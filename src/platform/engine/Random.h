#pragma once
// The one engine random generator. Seed it (--seed) for a repeatable run.
#include <cstdint>

namespace bv {

class Random {
public:
    static void Seed(uint64_t seed);
    // An integer from a to b - 1 (a when b <= a).
    static int Range(int a, int b);
    // A float from a to b, both ends included.
    static float Range(float a, float b);
    // A float from 0 to 1 inclusive.
    static float value();
    static uint64_t seed();
};

}  // namespace bv
