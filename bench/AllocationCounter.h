#pragma once
// Counts heap allocations of the whole program by replacing the global
// operator new. Include from exactly one .cpp of a benchmark executable.
#include <atomic>
#include <cstdlib>
#include <new>

#include <cstdio>
#include <execinfo.h>
#include <unistd.h>

// The replaced operators pair new with malloc and delete with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench {
inline std::atomic<long long> gAllocations{0};
inline long long Allocations() { return gAllocations.load(std::memory_order_relaxed); }
// While set (and BV_ALLOC_TRACE is in the environment), every allocation
// prints its call stack to stderr: the way to find what still allocates.
inline bool gTrace = false;
}  // namespace bench

void* operator new(std::size_t n) {
    bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (bench::gTrace) {
        bench::gTrace = false;  // backtrace() itself may allocate
        void* frames[16];
        int depth = backtrace(frames, 16);
        std::fprintf(stderr, "--- allocation of %zu bytes\n", n);
        backtrace_symbols_fd(frames, depth, STDERR_FILENO);
        bench::gTrace = true;
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
