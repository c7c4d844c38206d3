/*
 * Gives SQLite its memory from per-size free lists, with a header before the payload telling Free,
 * Size and Realloc how the block was obtained. Malloc pops a block of the right class or takes a
 * new one from the heap, and Free pushes it back. One mutex guards the lists and the block
 * counter. InstallSqliteHeap registers these functions and has to run before SQLite starts.
 */
#include "platform/prefs/SqliteHeap.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace bv {
namespace {

// Classes of 2^4 .. 2^16 bytes; a block carries its class in a 16-byte header
// (16 keeps the payload aligned as malloc's is).
constexpr int kMinShift = 4, kMaxShift = 16;
constexpr int kClasses = kMaxShift - kMinShift + 1;
constexpr std::size_t kHeader = 16;
constexpr int kDirect = kClasses;  // header mark: straight from the heap

// The link overwrites the start of the freed payload, not the header, so a reused block still
// carries its class. The smallest class, 16 bytes, has room for it.
struct FreeBlock {
    FreeBlock* next;
};

std::mutex gLock;  // SQLite may be used from several threads (the service's tests)
std::array<FreeBlock*, kClasses> gFree{};
bool gTried = false, gInstalled = false;
long long gBlocksMade = 0;

// Picks the smallest class that holds n: 100 bytes gives c = 3, a 128-byte block. Pass at most 64
// KiB, or the result runs past the end of gFree.
int ClassOf(int n) {
    int c = 0;
    while ((std::size_t{1} << (c + kMinShift)) < static_cast<std::size_t>(n)) ++c;
    return c;
}

std::size_t ClassBytes(int c) { return std::size_t{1} << (c + kMinShift); }

int& MarkOf(void* payload) { return *reinterpret_cast<int*>(static_cast<char*>(payload) - kHeader); }
// Written for direct blocks only; a pooled block's size follows from its class.
int& DirectSizeOf(void* payload) { return *reinterpret_cast<int*>(static_cast<char*>(payload) - kHeader + 8); }

void* Malloc(int n) {
    if (n <= 0) n = 1;
    if (n > (1 << kMaxShift)) {
        char* raw = static_cast<char*>(std::malloc(kHeader + static_cast<std::size_t>(n)));
        if (!raw) return nullptr;
        {
            std::lock_guard<std::mutex> hold(gLock);
            ++gBlocksMade;
        }
        void* payload = raw + kHeader;
        MarkOf(payload) = kDirect;
        DirectSizeOf(payload) = n;
        return payload;
    }
    const int c = ClassOf(n);
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (FreeBlock* b = gFree[static_cast<std::size_t>(c)]) {
            gFree[static_cast<std::size_t>(c)] = b->next;
            return b;
        }
        ++gBlocksMade;
    }
    char* raw = static_cast<char*>(std::malloc(kHeader + ClassBytes(c)));
    if (!raw) return nullptr;
    void* payload = raw + kHeader;
    MarkOf(payload) = c;
    return payload;
}

void Free(void* p) {
    if (!p) return;
    const int c = MarkOf(p);
    if (c == kDirect) {
        std::free(static_cast<char*>(p) - kHeader);
        return;
    }
    std::lock_guard<std::mutex> hold(gLock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gFree[static_cast<std::size_t>(c)];
    gFree[static_cast<std::size_t>(c)] = b;
}

int Size(void* p) {
    if (!p) return 0;
    const int c = MarkOf(p);
    return c == kDirect ? DirectSizeOf(p) : static_cast<int>(ClassBytes(c));
}

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    const int have = Size(p);
    // A pooled block grows in place up to its class size: one made for 100 bytes serves 128. A
    // direct block is moved even when it shrinks, so the large one returns to the heap.
    if (n <= have && MarkOf(p) != kDirect) return p;
    void* q = Malloc(n);
    // The old block stays valid when no new one can be had, as SQLite expects of a failed realloc.
    if (!q) return nullptr;
    std::memcpy(q, p, static_cast<std::size_t>(have < n ? have : n));
    Free(p);
    return q;
}

int Roundup(int n) { return n > (1 << kMaxShift) ? (n + 7) & ~7 : static_cast<int>(ClassBytes(ClassOf(n))); }
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteHeap() {
    if (gTried) return gInstalled;
    gTried = true;
    static const sqlite3_mem_methods kMethods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
    // SQLITE_MISUSE when SQLite has already started: its own allocator stays.
    gInstalled = sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods) == SQLITE_OK;
    return gInstalled;
}

long long SqliteHeapBlocksMade() {
    std::lock_guard<std::mutex> hold(gLock);
    return gBlocksMade;
}

}  // namespace bv
