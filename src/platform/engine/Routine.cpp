#include "platform/engine/Routine.h"

#include <algorithm>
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

// A class grows by a block of frames at a time, each block as large as all
// the class's frames so far (at least kFirstBlock): a game whose peak of
// routines keeps rising reaches the heap a handful of times, not once per
// new routine. Blocks go back to the heap at exit; a frame freed after that
// (a routine ended during static teardown) is simply dropped.
constexpr std::size_t kFirstBlock = 16;

constinit bool gFreeListsGone = false;
constinit std::size_t gLastFrameSize = 0;  // trivially destructible: safe to read at exit

struct FreeListSet {
    std::array<std::vector<void*>, kClasses> lists;
    std::array<std::size_t, kClasses> made{};  // frames carved so far, per class
    std::vector<void*> blocks;
    ~FreeListSet() {
        gFreeListsGone = true;
        for (void* block : blocks) ::operator delete(block);
    }
};

FreeListSet& Set() {
    static FreeListSet set;
    return set;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

void Grow(std::size_t c) {
    FreeListSet& set = Set();
    const std::size_t frame = (c + 1) * kGranule;
    const std::size_t count = std::max(kFirstBlock, set.made[c]);
    auto* block = static_cast<char*>(::operator new(frame * count));
    set.blocks.push_back(block);
    auto& list = set.lists[c];
    list.reserve(set.made[c] + count);
    for (std::size_t i = count; i-- > 0;) list.push_back(block + i * frame);
    set.made[c] += count;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    gLastFrameSize = size;
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    auto& list = Set().lists[c];
    if (list.empty()) Grow(c);
    void* frame = list.back();
    list.pop_back();
    return frame;
}

std::size_t RoutineFrameBlocks() { return Set().blocks.size(); }

void ReserveRoutineFrames(std::size_t size, std::size_t count) {
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses) return;
    while (Set().lists[c].size() < count) Grow(c);
}

std::size_t LastRoutineFrameSize() { return gLastFrameSize; }

void FreeRoutineFrame(void* frame, std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    if (gFreeListsGone) return;  // its block has gone back already
    Set().lists[c].push_back(frame);  // room reserved when the frame was carved
}

}  // namespace bv
