#pragma once
// The profile's refresh request (AppInitInfo::updateButton): reads and writes
// like the bool it stands for, and setting it counts a new request. A reader
// that remembers the count it last drew for redraws once for every request,
// whatever order the objects of a frame update in and whoever clears the flag
// first (the home brick counter clears it on the frame it sees it).
#include <cstdint>

namespace bv {

class RefreshRequest {
public:
    RefreshRequest& operator=(bool on) {
        if (on) ++serial_;
        on_ = on;
        return *this;
    }
    operator bool() const { return on_; }  // NOLINT: used as the flag it is
    // How many requests were made so far in this run.
    uint64_t serial() const { return serial_; }

private:
    bool on_ = false;
    uint64_t serial_ = 0;
};

}  // namespace bv
