#pragma once
// Steps several Box2D worlds at once.
//
// The shards (PhysicsShards.h) are independent Box2D worlds: balls never meet
// balls, so a world's step reads and writes only that world. When two or more
// of them hold balls, PhysicsWorld::Step hands their steps to a StepPool: the
// calling thread and a few workers each take the next world not yet taken
// until all are stepped, and Run returns when the last one is done. Contact
// events go to each world's own buffer and are dispatched afterwards in world
// order, so a seeded game plays exactly as with one thread.
//
// What else a Box2D 2.4 step touches outside its world, and why running steps
// at once is still sound:
// - b2Contact's table of contact makers is filled on the first contact ever
//   made (a plain flag, not thread-safe): every world makes contacts before
//   it is ever stepped (ReserveContacts), and StepPool's constructor makes
//   sure of it once more.
// - b2_gjkCalls, b2_gjkIters, b2_gjkMaxIters, b2_toiCalls, b2_toiIters,
//   b2_toiMaxIters, b2_toiRootIters, b2_toiMaxRootIters, b2_toiTime and
//   b2_toiMaxTime are statistics counters the library adds to in every
//   distance and time-of-impact call. Concurrent steps may lose counts there;
//   nothing in Box2D or in the game reads them.
// - b2Timer is the runtime's own (Box2DTimer.h): it reads a flag set between
//   steps and the monotonic clock.
// - The contact filter reads the layer matrix and the colliders' layers,
//   which change only between steps. Memory comes from each world's own
//   allocators, or from malloc.
//
// Each thread steps the same worlds every round (of n threads, the k-th
// steps worlds k, k + n, ...), so a world's data stays in one core's cache; the balls are
// spread evenly over the worlds (PhysicsWorld::SpreadBalls). Handing a step
// over costs little: a worker spins for a short while after its last step
// before it sleeps, and is woken only when it sleeps. No heap work after
// construction. The browser build has no threads: there the
// pool is never made (PhysicsThreads() is 1).
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace bv {

// Threads the physics may step worlds on. 0: as many as the CPUs this
// process may run on (its affinity mask, so `taskset -c 2,3` gives 2); 1:
// every world on the game's own thread; N: at most N. The game's
// --physics-threads option sets it; a new PhysicsWorld reads it.
void SetPhysicsThreads(int threads);
int PhysicsThreadsSetting();
// The setting resolved: 1 where there are no threads, at most kMaxPhysicsThreads.
int PhysicsThreads();
constexpr int kMaxPhysicsThreads = 16;

class StepPool {
public:
    // `workers` threads besides the caller of Run (at least 1).
    explicit StepPool(int workers);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    int workers() const { return static_cast<int>(threads_.size()); }

    // Calls task(i) once for each i in [0, count), on this thread and the
    // workers, and returns when every call has returned. Only one thread may
    // call Run. `task` must not throw.
    template <class Task>
    void Run(int count, Task& task) {
        RunErased(count, [](void* t, int i) { (*static_cast<Task*>(t))(i); }, &task);
    }

    // Tasks run by the workers (not by Run's caller) since the pool was made.
    uint64_t tasksOnWorkers() const { return onWorkers_.load(std::memory_order_relaxed); }

private:
    using Fn = void (*)(void*, int);
    void RunErased(int count, Fn fn, void* context);
    void WorkerLoop(int slot);

    // Round (high 32 bits), task count (bits 16-31), threads with a share,
    // the caller included (bits 0-15). Run sets fn_ and context_ first.
    std::atomic<uint64_t> state_{0};
    std::atomic<uint32_t> wake_{0};  // the round again, for sleeping workers to wait on
    std::atomic<int> sleepers_{0};  // workers asleep (or about to be)
    std::atomic<int> done_{0};      // workers done with this round's share
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> onWorkers_{0};
    Fn fn_ = nullptr;
    void* context_ = nullptr;
    uint32_t round_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace bv
