#pragma once
// Box2D's step profile (b2World::GetProfile, b2_toiTime and friends) is
// measured with its own stopwatch, b2Timer, which reads the wall clock
// several times a step, once per island (a ball in flight is one) and once
// per time of impact. A level-200 volley makes tens of thousands of such
// reads a second, and nothing in the game looks at them.
//
// Where Box2D is Debian's shared library, the runtime carries its own b2Timer
// (Box2DTimer.cpp; the program's definition is the one the library's calls
// reach) and it reads the clock only while the profile is asked for: off by
// default, so the profile reads 0. Benchmarks that split a step into Box2D
// and the rest turn it on. The physics itself never reads these clocks, so a
// seeded game plays the same either way.
//
// Where Box2D is linked in whole (the browser build), its own stopwatch runs
// and these calls only report that.
namespace bv {

// True where the runtime's stopwatch stands in for Box2D's own.
bool Box2DTimerReplaced();
// Turns Box2D's step profile on or off (off: every b2Timer reads 0 ms).
// Not while a world steps.
void SetBox2DProfile(bool on);
bool Box2DProfileOn();

}  // namespace bv
