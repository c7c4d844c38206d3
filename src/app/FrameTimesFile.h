#pragma once
// The `--frame-times FILE` log: one line per frame with where its work time
// went, so anyone can measure a real window. Columns (milliseconds):
//   frame update_ms physics_ms draw_ms present_ms total_ms moving_bodies
// Lines go through stdio's buffer; nothing is allocated per frame.
#include <cstdio>
#include <string>

#include "platform/engine/FrameTimes.h"

namespace bv {

class FrameTimesFile {
public:
    FrameTimesFile() = default;
    ~FrameTimesFile();
    FrameTimesFile(const FrameTimesFile&) = delete;
    FrameTimesFile& operator=(const FrameTimesFile&) = delete;

    // Creates (or truncates) the file and writes the header. False when it
    // cannot be opened or is not a regular file (a pipe would hang the game);
    // `error` then says why.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    void Write(long long frame, const FrameTimes& t);
    // Flushes and closes. False when any line could not be written (a full
    // disk): `error` then says so, for the run to fail with it.
    bool Close(std::string& error);
    void Close();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int writeErrno_ = 0;  // the first failed write's error, 0 while all went well
};

}  // namespace bv
