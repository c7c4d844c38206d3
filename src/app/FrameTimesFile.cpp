#include "app/FrameTimesFile.h"

#include <cerrno>
#include <cstring>

namespace bv {

FrameTimesFile::~FrameTimesFile() { Close(); }

bool FrameTimesFile::Open(const std::string& path, std::string& error) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "--frame-times: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // vsync 1: present_ms, and so total_ms, include the wait for the display's
    // refresh; work_ms (update + physics + draw) is what the frame cost.
    std::fputs("frame update_ms physics_ms draw_ms present_ms total_ms moving_bodies physics_steps work_ms vsync\n",
               file_);
    return true;
}

void FrameTimesFile::Write(long long frame, const FrameTimes& t) {
    if (!file_) return;
    std::fprintf(file_, "%lld %.3f %.3f %.3f %.3f %.3f %d %d %.3f %d\n", frame, t.updateMs, t.physicsMs, t.drawMs,
                 t.presentMs, t.totalMs(), t.movingBodies, t.physicsSteps, t.workMs(), t.presentWaitsForRefresh ? 1 : 0);
    // A run cut short (a killed window) still leaves nearly every line.
    if (frame % 60 == 59) std::fflush(file_);
}

void FrameTimesFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace bv
