#pragma once
// Counts heap allocations of the whole process at the malloc level: every
// library (SDL, SDL_ttf, Box2D, the C++ runtime) allocates through these, so
// nothing hides behind a replaced operator new. Include from exactly one .cpp
// of a benchmark executable; glibc only (the real allocator is reached
// through its __libc_ entry points).
//
// Box2D's stack allocator falls back to the heap when one step needs more
// than its fixed stack (very large body counts). Those calls are counted
// apart as "spill" while classification is on, by looking for
// b2StackAllocator::Allocate among the callers.
//
// With BV_ALLOC_TRACE set (to a count, at least 40), the first allocations counted inside an
// AllocWindow while classification is on print their call stacks to stderr:
// the way to find what still allocates.
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {

inline std::atomic<long long> gMallocs{0};
inline std::atomic<long long> gSpills{0};
inline std::atomic<bool> gClassify{false};
inline uintptr_t gSpillFrom = 0, gSpillTo = 0;
inline thread_local bool tInHook = false;
inline int gTraceLeft = 0;  // stacks still to print
inline int gOpenWindows = 0;  // AllocWindows alive: only their allocations are traced

// Allocations made while this says so are also counted apart (the autoplay
// bot's own thinking, which a player's game does not do).
inline bool (*gApartWhile)() = nullptr;
inline std::atomic<long long> gApart{0};

inline long long Mallocs() { return gMallocs.load(std::memory_order_relaxed); }
inline long long Apart() { return gApart.load(std::memory_order_relaxed); }
inline long long Spills() { return gSpills.load(std::memory_order_relaxed); }

// Finds b2StackAllocator::Allocate and warms backtrace() (its first call
// loads a library, which allocates). Call once at start, before measuring.
inline void InitSpillClassifier() {
    void* frames[4];
    backtrace(frames, 4);
    void* sym = dlsym(RTLD_DEFAULT, "_ZN16b2StackAllocator8AllocateEi");
    Dl_info info;
    void* extra = nullptr;
    if (sym && dladdr1(sym, &info, &extra, RTLD_DL_SYMENT) && extra) {
        const auto* entry = static_cast<const ElfW(Sym)*>(extra);
        gSpillFrom = reinterpret_cast<uintptr_t>(sym);
        gSpillTo = gSpillFrom + (entry->st_size ? entry->st_size : 256);
    }
    if (const char* trace = std::getenv("BV_ALLOC_TRACE")) gTraceLeft = std::max(40, std::atoi(trace));
}

inline void CountAllocation() {
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    if (gApartWhile && gApartWhile()) {
        gApart.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (!gClassify.load(std::memory_order_relaxed) || tInHook || gSpillFrom == 0) return;
    tInHook = true;
    void* frames[6];
    const int depth = backtrace(frames, 6);
    for (int i = 1; i < depth; ++i) {
        const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
        if (pc > gSpillFrom && pc <= gSpillTo) {
            gSpills.fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    if (gTraceLeft > 0 && gOpenWindows > 0) {
        --gTraceLeft;
        void* stack[16];
        const int n = backtrace(stack, 16);
        static const char kHead[] = "--- allocation\n";
        write(STDERR_FILENO, kHead, sizeof kHead - 1);
        backtrace_symbols_fd(stack, n, STDERR_FILENO);
    }
    tInHook = false;
}

// Allocation counts over a stretch of work: total, and Box2D's stack spill.
struct AllocWindow {
    AllocWindow() { ++gOpenWindows; }
    ~AllocWindow() { --gOpenWindows; }
    AllocWindow(const AllocWindow&) = delete;
    AllocWindow& operator=(const AllocWindow&) = delete;
    long long mallocs0 = Mallocs(), spills0 = Spills();
    long long mallocs() const { return Mallocs() - mallocs0; }
    long long spills() const { return Spills() - spills0; }
};

}  // namespace bench

extern "C" {
void* malloc(size_t n) noexcept {
    bench::CountAllocation();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
    bench::CountAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
    bench::CountAllocation();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) noexcept {
    bench::CountAllocation();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) noexcept {
    bench::CountAllocation();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) noexcept {
    bench::CountAllocation();
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}
