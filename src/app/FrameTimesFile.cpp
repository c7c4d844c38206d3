#include "app/FrameTimesFile.h"

#include <cerrno>
#include <cstring>

#include "platform/engine/FileRead.h"

namespace bv {

FrameTimesFile::~FrameTimesFile() { Close(); }

bool FrameTimesFile::Open(const std::string& path, std::string& error) {
    Close();
    std::string why;
    file_ = OpenRegularFileForWrite(path, /*append=*/false, why);
    if (!file_) {
        error = "--frame-times: " + why;
        return false;
    }
    path_ = path;
    writeErrno_ = 0;
    // vsync 1: present_ms, and so total_ms, include the wait for the display's
    // refresh; work_ms (update + physics + draw) is what the frame cost.
    if (std::fputs("frame update_ms physics_ms draw_ms present_ms total_ms moving_bodies physics_steps work_ms vsync\n",
                   file_) < 0)
        writeErrno_ = errno ? errno : EIO;
    return true;
}

void FrameTimesFile::Write(long long frame, const FrameTimes& t) {
    if (!file_ || writeErrno_) return;
    if (std::fprintf(file_, "%lld %.3f %.3f %.3f %.3f %.3f %d %d %.3f %d\n", frame, t.updateMs, t.physicsMs, t.drawMs,
                     t.presentMs, t.totalMs(), t.movingBodies, t.physicsSteps, t.workMs(),
                     t.presentWaitsForRefresh ? 1 : 0) < 0)
        writeErrno_ = errno ? errno : EIO;
    // A run cut short (a killed window) still leaves nearly every line.
    if (frame % 60 == 59 && !writeErrno_ && std::fflush(file_) != 0) writeErrno_ = errno ? errno : EIO;
}

bool FrameTimesFile::Close(std::string& error) {
    if (!file_) return true;
    errno = 0;
    if (std::fflush(file_) != 0 && !writeErrno_) writeErrno_ = errno ? errno : EIO;
    if (std::fclose(file_) != 0 && !writeErrno_) writeErrno_ = errno ? errno : EIO;
    file_ = nullptr;
    if (!writeErrno_) return true;
    error = "--frame-times: writing " + path_ + " failed: " + std::strerror(writeErrno_);
    return false;
}

void FrameTimesFile::Close() {
    std::string ignored;
    Close(ignored);
}

}  // namespace bv
