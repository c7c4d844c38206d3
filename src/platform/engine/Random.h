#pragma once
// The engine's random generators. Seed them (--seed) for a repeatable run.
//
// Three streams from the one seed: `Random` is the play's (bounces, the
// rocket's column, the classic button's run); `OutsideRandom` holds one for
// the adverts (fills, where interstitials go: they change the play's frames,
// so they must not move with anything else) and one for the reminders'
// texts. However many numbers the reminders draw (one skipped today, another
// list of texts in the settings), the other streams are where they were, so
// a seed and an input script replay the same game on any day with any
// reminder settings.
#include <cstdint>

namespace bv {

class Random {
public:
    // Seeds every stream.
    static void Seed(uint64_t seed);
    // An integer from a to b - 1 (a when b <= a).
    static int Range(int a, int b);
    // A float from a to b, both ends included.
    static float Range(float a, float b);
    // A float from 0 to 1 inclusive.
    static float value();
    static uint64_t seed();
};

// Draws for what lies outside the play, a stream per use; the same contract
// as Random's.
class OutsideRandom {
public:
    enum class Use { Adverts, Reminders };
    static int Range(Use use, int a, int b);
    static float value(Use use);
};

}  // namespace bv
