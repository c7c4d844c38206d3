#pragma once
// Timed routines as C++20 coroutines. A function returning Routine does nothing
// until a behaviour starts it with StartRoutine(); the body then runs at once up
// to its first wait, and afterwards resumes once per frame, after every Update,
// when its wait is over:
//
//   Routine Blink() {
//       co_await WaitSeconds(0.5f);   // game time: stops while timeScale is 0
//       co_await NextFrame();         // the next frame, whatever the time scale
//       co_await WaitUntil([&] { return done; });
//   }
//
// The owning behaviour ends its routines with StopAllRoutines(); deactivating or
// destroying its object ends them too.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace bv {

enum class WaitKind { None, Seconds, SecondsRealtime, NextFrame, Until };

// Coroutine frames come from per-size free lists, so routines started on every
// hit or landing allocate nothing once the game is warm.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size);
// Blocks of frames taken from the heap so far (for tests).
std::size_t RoutineFrameBlocks();
// At least `count` free frames of `size` bytes from now on: a level that
// knows how many of one routine may run at once (a glide per ball) takes the
// heap at its start instead of in the volley that first reaches that many.
void ReserveRoutineFrames(std::size_t size, std::size_t count);
// The size of the last frame handed out (what ReserveRoutineFramesOf learns from its sample).
std::size_t LastRoutineFrameSize();

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    float seconds = 0;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        double resumeAt = 0;       // game or real time, by wait kind
        long long waitFrame = 0;   // frame in which the wait began
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) { FreeRoutineFrame(frame, size); }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// ReserveRoutineFrames for the frames `make` returns: one is made (routines
// start suspended, so it never runs) and dropped to learn its size.
template <class Make>
void ReserveRoutineFramesOf(std::size_t count, Make&& make) {
    std::size_t size = 0;
    {
        Routine sample = make();
        size = LastRoutineFrameSize();
    }
    ReserveRoutineFrames(size, count);
}

// The awaitable behind every wait: it stores the request in the promise and
// suspends; the runtime's scheduler decides when to resume.
struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter WaitSeconds(float seconds) { return {{WaitKind::Seconds, seconds, {}}}; }
inline WaitAwaiter WaitSecondsRealtime(float seconds) {
    return {{WaitKind::SecondsRealtime, seconds, {}}};
}
inline WaitAwaiter NextFrame() { return {{WaitKind::NextFrame, 0, {}}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) {
    return {{WaitKind::Until, 0, std::move(pred)}};
}

// Names a started routine by its id: tells whether it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    bool IsDone() const;
    bool valid() const { return id_ != 0; }
    uint64_t id() const { return id_; }
    bool operator==(const RoutineHandle& o) const { return id_ == o.id_; }

private:
    uint64_t id_ = 0;
};

}  // namespace bv
