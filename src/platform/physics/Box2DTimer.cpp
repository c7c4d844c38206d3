#include "platform/physics/Box2DTimer.h"

#include <box2d/b2_timer.h>

#include <ctime>

// Only for Box2D's shared library on Linux: there the library calls b2Timer
// through its symbol table, and the program's own definition below wins.
// BV_BOX2D_TIMER is set by the build when it links that library.
#if defined(BV_BOX2D_TIMER) && defined(__linux__)

namespace {

bool gProfile = false;

unsigned long long NowMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<unsigned long long>(ts.tv_sec) * 1000000ull +
           static_cast<unsigned long long>(ts.tv_nsec) / 1000ull;
}

}  // namespace

// The layout is Box2D's (b2_timer.h, Linux): seconds and microseconds. Off,
// both stay 0 and no clock is read.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {
    if (gProfile) Reset();
}

void b2Timer::Reset() {
    if (!gProfile) return;
    const unsigned long long now = NowMicroseconds();
    m_start_sec = now / 1000000ull;
    m_start_usec = now % 1000000ull;
}

float b2Timer::GetMilliseconds() const {
    // A timer started while the profile was off has no start: it reads 0.
    if (!gProfile || (m_start_sec == 0 && m_start_usec == 0)) return 0.0f;
    const unsigned long long start = m_start_sec * 1000000ull + m_start_usec;
    const unsigned long long now = NowMicroseconds();
    return now > start ? static_cast<float>(now - start) * 0.001f : 0.0f;
}

namespace bv {

bool Box2DTimerReplaced() { return true; }
void SetBox2DProfile(bool on) { gProfile = on; }
bool Box2DProfileOn() { return gProfile; }

}  // namespace bv

#else

namespace bv {

bool Box2DTimerReplaced() { return false; }
void SetBox2DProfile(bool) {}
bool Box2DProfileOn() { return true; }

}  // namespace bv

#endif
