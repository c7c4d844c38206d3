#include "platform/physics/StepPool.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace bv {

namespace {

std::atomic<int> gThreadsSetting{0};

// A worker keeps looking for the next round this long after its last one
// before it sleeps: long enough to span a frame's work between two fixed
// steps of a volley, short enough that an idle pool costs nothing.
constexpr auto kSpinFor = std::chrono::microseconds(200);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

int CpusAvailable() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Box2D fills its table of contact makers on the first contact it ever makes,
// behind a plain flag: made here, on one thread, before any world steps on another.
void MakeOneContact() {
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    world.CreateBody(&def)->CreateFixture(&circle, 1);
    world.CreateBody(&def)->CreateFixture(&circle, 1);
    world.Step(0, 1, 1);
}

}  // namespace

void SetPhysicsThreads(int threads) { gThreadsSetting.store(std::clamp(threads, 0, kMaxPhysicsThreads)); }

int PhysicsThreadsSetting() { return gThreadsSetting.load(); }

int PhysicsThreads() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
    const int setting = gThreadsSetting.load();
    return std::clamp(setting > 0 ? setting : CpusAvailable(), 1, kMaxPhysicsThreads);
#endif
}

StepPool::StepPool(int workers) {
    MakeOneContact();
    const int n = std::clamp(workers, 1, kMaxPhysicsThreads - 1);
    threads_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, i] { WorkerLoop(i + 1); });
}

StepPool::~StepPool() {
    stop_.store(true);
    const uint32_t round = ++round_;
    state_.store(static_cast<uint64_t>(round) << 32);
    wake_.store(round);
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void StepPool::RunErased(int count, Fn fn, void* context) {
    count = std::clamp(count, 0, 0xFFFF);
    if (count == 0) return;
    // Each thread takes the same share every round (of n threads, worker w
    // runs tasks w - 1, w - 1 + n, ...; the caller n - 1, 2n - 1, ...), so a
    // world stays in one core's cache.
    const int threads = std::min(count, workers() + 1);
    if (threads == 1) {
        for (int i = 0; i < count; ++i) fn(context, i);
        return;
    }
    // Workers with a share of the last round are done with it, so none reads
    // these now; the state's store publishes them.
    fn_ = fn;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    const uint32_t round = ++round_;
    state_.store((static_cast<uint64_t>(round) << 32) | (static_cast<uint64_t>(count) << 16) |
                     static_cast<uint64_t>(threads),
                 std::memory_order_seq_cst);
    wake_.store(round, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) wake_.notify_all();
    // The caller's share is the last, the smallest when they are uneven.
    for (int i = threads - 1; i < count; i += threads) fn(context, i);
    // The workers with a share: wait for them.
    unsigned spins = 0;
    while (done_.load(std::memory_order_acquire) < threads - 1) {
        if (++spins < 1u << 16) CpuRelax();
        else std::this_thread::yield();  // a worker lost its core (a loaded machine)
    }
}

void StepPool::WorkerLoop(int slot) {
    uint32_t seen = 0;
    for (;;) {
        // Round, task count and threads with a share come in one load, so a
        // worker late from one round never mixes it with the next.
        uint64_t state = state_.load(std::memory_order_acquire);
        if (static_cast<uint32_t>(state >> 32) == seen) {
            const auto until = std::chrono::steady_clock::now() + kSpinFor;
            unsigned spins = 0;
            while (static_cast<uint32_t>((state = state_.load(std::memory_order_acquire)) >> 32) == seen) {
                CpuRelax();
                if ((++spins & 63) != 0 || std::chrono::steady_clock::now() < until) continue;
                // Asleep until the next round. Counted first, then checked
                // again: Run stores the round before it reads the count, so
                // either it wakes us or we see its round here.
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                if (wake_.load(std::memory_order_seq_cst) == seen) wake_.wait(seen, std::memory_order_seq_cst);
                sleepers_.fetch_sub(1, std::memory_order_seq_cst);
                spins = 0;
            }
        }
        if (stop_.load()) return;
        seen = static_cast<uint32_t>(state >> 32);
        const int count = static_cast<int>((state >> 16) & 0xFFFF), threads = static_cast<int>(state & 0xFFFF);
        if (slot >= threads) continue;  // no share this round
        // Run waits for every worker with a share before it sets the next
        // round's task, so fn_ and context_ hold still until this one is done.
        int ran = 0;
        for (int i = slot - 1; i < count; i += threads) {
            fn_(context_, i);
            ++ran;
        }
        onWorkers_.fetch_add(static_cast<uint64_t>(ran), std::memory_order_relaxed);
        done_.fetch_add(1, std::memory_order_release);
    }
}

}  // namespace bv
