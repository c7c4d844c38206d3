#pragma once
// The game clock, advanced once per frame by the runtime. Game code reads
// these instead of a wall clock so pause (timeScale 0) stops everything timed.
namespace bv {

class Time {
public:
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr float kDefaultFixedDeltaTime = 0.02f;

    // Scaled seconds of the last frame, clamped at kMaximumDeltaTime first.
    static float deltaTime() { return deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    // Scaled seconds since the runtime booted.
    static double time() { return time_; }
    static double unscaledTime() { return unscaledTime_; }
    // The scale the clock runs at: the game's own (SetTimeScale), or 0 while an
    // outside stop holds it.
    static float timeScale() { return outsideStops_ > 0 ? 0.0f : timeScale_; }
    static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // A full-screen advert stands the clock still without touching the game's
    // own scale, so it composes with the pause menu's stop: whichever ends
    // first leaves the other in force. Every Begin needs its End.
    static void BeginOutsideStop() { ++outsideStops_; }
    static void EndOutsideStop() { if (outsideStops_ > 0) --outsideStops_; }
    static bool outsideStopped() { return outsideStops_ > 0; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float s) { if (s > 0) fixedDeltaTime_ = s; }
    static long long frameCount() { return frameCount_; }

private:
    friend class Runtime;
    static void Reset();
    static void Advance(float realSeconds);

    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline float timeScale_ = 1;
    static inline int outsideStops_ = 0;
    static inline float fixedDeltaTime_ = kDefaultFixedDeltaTime;
    static inline long long frameCount_ = 0;
};

}  // namespace bv
