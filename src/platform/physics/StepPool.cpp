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
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

StepPool::~StepPool() {
    stop_.store(true);
    wake_.fetch_add(1);
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool StepPool::Claim(uint32_t round, int& index) {
    uint64_t s = state_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(s >> 32) != round) return false;
        const uint32_t next = static_cast<uint32_t>(s & 0xFFFF), count = static_cast<uint32_t>((s >> 16) & 0xFFFF);
        if (next >= count) return false;
        if (state_.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            index = static_cast<int>(next);
            return true;
        }
    }
}

void StepPool::RunErased(int count, Fn fn, void* context) {
    count = std::clamp(count, 0, 0xFFFF);
    if (count == 0) return;
    // The last round's tasks are all done, so no worker reads these now; a
    // worker that claims a task of this round sees them (the state's release).
    fn_ = fn;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    const uint32_t round = ++round_;
    state_.store((static_cast<uint64_t>(round) << 32) | (static_cast<uint64_t>(count) << 16),
                 std::memory_order_seq_cst);
    wake_.store(round, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) wake_.notify_all();
    int index = 0, mine = 0;
    while (Claim(round, index)) {
        fn(context, index);
        ++mine;
    }
    if (mine == count) return;
    done_.fetch_add(mine, std::memory_order_relaxed);
    // The rest are running on workers right now (claimed): wait for them.
    unsigned spins = 0;
    while (done_.load(std::memory_order_acquire) < count) {
        if (++spins < 1u << 16) CpuRelax();
        else std::this_thread::yield();  // a worker lost its core (a loaded machine)
    }
}

void StepPool::WorkerLoop() {
    uint32_t seen = 0;
    for (;;) {
        uint32_t round = wake_.load(std::memory_order_acquire);
        if (round == seen) {
            const auto until = std::chrono::steady_clock::now() + kSpinFor;
            unsigned spins = 0;
            while ((round = wake_.load(std::memory_order_acquire)) == seen) {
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
        seen = round;
        int index = 0;
        while (Claim(round, index)) {
            fn_(context_, index);
            onWorkers_.fetch_add(1, std::memory_order_relaxed);
            done_.fetch_add(1, std::memory_order_release);
        }
    }
}

}  // namespace bv
