#pragma once
#include "app/CommandLine.h"

namespace bv {

// Watches a run frame by frame (benchmarks measure real play through it).
// BeforeFrame may set the frame's time step: a drawn run then steps as on a
// display that shows every frame, whatever the frames cost here.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void BeforeFrame(long long frame, float& dt) = 0;
    virtual void AfterFrame(long long frame) = 0;
};

// Runs the game as the command line asks and returns the process exit code:
// 0 on a normal end, 2 on a usage error, 3 on a content error.
int RunApp(const CommandLine& options, FrameObserver* observer = nullptr);

}  // namespace bv
