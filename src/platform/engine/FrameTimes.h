#pragma once
// Where one frame's work time went, in milliseconds of wall time: the runtime
// fills update and physics, the display fills draw and present. Read it after
// Runtime::Frame returns (the `--frame-times` file and the benchmarks do).
#include <chrono>

namespace bv {

struct FrameTimes {
    double updateMs = 0;   // input, Update, routines, delayed calls, destruction
    double physicsMs = 0;  // the fixed steps: FixedUpdate, Box2D, contact and trigger callbacks
    double drawMs = 0;     // building the frame in the renderer
    double presentMs = 0;  // handing it to the window (with vsync, waiting for the display's refresh too)
    int movingBodies = 0;  // awake bodies the last step moved (balls in flight)
    int physicsSteps = 0;  // fixed steps run this frame (0 on most frames of a fast window)
    // Vsync on: present blocks until the display's next refresh, so presentMs
    // (and totalMs) hold that wait, about 16.7 ms a frame on a 60 Hz display
    // whatever the frame cost. workMs leaves present out.
    bool presentWaitsForRefresh = false;

    double totalMs() const { return updateMs + physicsMs + drawMs + presentMs; }
    double workMs() const { return updateMs + physicsMs + drawMs; }
};

// Milliseconds since `start` on the steady clock.
inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bv
