#include "platform/engine/Routine.h"

#include <array>
#include <new>
#include <vector>

namespace bv {
namespace {

// Frames are rounded up to 64 bytes; anything above the largest class goes
// straight to the heap. Freed frames are kept for the next routine of their
// size (the game is single-threaded, so no locking).
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;  // up to 2 KiB

// Frames still in the lists at exit go back to the heap; a frame freed after
// that (a routine ended during static teardown) goes straight back too.
constinit bool gFreeListsGone = false;  // trivially destructible: safe to read at exit

struct FreeListSet {
    std::array<std::vector<void*>, kClasses> lists;
    ~FreeListSet() {
        for (auto& list : lists)
            for (void* frame : list) ::operator delete(frame);
        gFreeListsGone = true;
    }
};

FreeListSet& Set() {
    static FreeListSet set;
    return set;
}

std::array<std::vector<void*>, kClasses>& FreeLists() { return Set().lists; }

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    auto& list = FreeLists()[c];
    if (!list.empty()) {
        void* frame = list.back();
        list.pop_back();
        return frame;
    }
    return ::operator new((c + 1) * kGranule);
}

void FreeRoutineFrame(void* frame, std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses || gFreeListsGone) {
        ::operator delete(frame);
        return;
    }
    FreeLists()[c].push_back(frame);
}

}  // namespace bv
