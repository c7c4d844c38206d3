// Routines, delayed calls and time: what runs when, and what stops them.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// Holds the coroutine bodies that the tests start, and records what they did in trace, ticks and
// flag. Calling one of these methods only makes a Routine; no line of its body runs until
// StartRoutine takes it.
class Host : public Behaviour {
public:
    std::vector<std::string> trace;
    int ticks = 0;
    bool flag = false;

    Routine Steps() {
        trace.push_back("before wait");
        co_await WaitSeconds(0.5f);
        trace.push_back("after 0.5s");
    }
    // Takes a function rather than an awaiter because each turn of the loop needs a fresh wait.
    // The loop has no end of its own, so a routine made here runs until something stops it.
    Routine Counter(WaitAwaiter (*wait)()) {
        for (;;) {
            co_await wait();
            ++ticks;
        }
    }
    Routine SecondsCounter(float s) {
        for (;;) {
            co_await WaitSeconds(s);
            ++ticks;
        }
    }
    Routine UntilFlag() {
        // The predicate reads flag through this each time it is asked, so a test can set the flag
        // after the routine has started.
        co_await WaitUntil([this] { return flag; });
        trace.push_back("flag seen");
    }
    Routine StopsItself() {
        trace.push_back("stopping");
        // This stops the routine that is running the call. The body still goes on to its next
        // co_await, and must not be resumed from there.
        StopAllRoutines();
        co_await NextFrame();
        trace.push_back("must not run");
    }
};

// Gives Counter a plain function of exactly the pointer type it takes.
WaitAwaiter OneFrame() { return NextFrame(); }

class RoutineTest : public RuntimeFixture {
protected:
    Host* host = nullptr;
    void SetUp() override {
        RuntimeFixture::SetUp();
        host = GameObject::Create("host")->AddComponent<Host>();
    }
};

TEST_F(RoutineTest, BodyRunsAtOnceUpToItsFirstWaitThenResumesAfterGameTime) {
    host->StartRoutine(host->Steps());
    EXPECT_EQ(host->trace, std::vector<std::string>{"before wait"});
    // At 60 frames a second, 29 frames make 0.483 s, just short of the wait. The two that follow
    // bring it to 0.517 s, with one frame to spare for rounding.
    Step(29);
    EXPECT_EQ(host->trace.size(), 1u);
    Step(2);
    EXPECT_EQ(host->trace.back(), "after 0.5s");
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitSecondsButNotNextFrame) {
    Host* other = GameObject::Create("other")->AddComponent<Host>();
    host->StartRoutine(host->SecondsCounter(0.1f));
    other->StartRoutine(other->Counter(&OneFrame));
    Time::SetTimeScale(0);
    Step(120);
    EXPECT_EQ(host->ticks, 0);
    EXPECT_EQ(other->ticks, 120);
    Time::SetTimeScale(1);
    // 13 frames are about 0.217 s: enough for two waits of 0.1 s, not for a third. Had the 120
    // frozen frames counted, the total would be far higher.
    Step(13);
    EXPECT_EQ(host->ticks, 2);
}

TEST_F(RoutineTest, EveryWaitLastsAtLeastOneFrame) {
    host->StartRoutine(host->Counter(&OneFrame));
    // The body has already run up to its wait, so a tick here would mean that the wait finished
    // without a frame passing.
    EXPECT_EQ(host->ticks, 0);
    Step();
    EXPECT_EQ(host->ticks, 1);
}

TEST_F(RoutineTest, WaitUntilResumesOnceThePredicateHolds) {
    host->StartRoutine(host->UntilFlag());
    Step(10);
    EXPECT_TRUE(host->trace.empty());
    host->flag = true;
    Step();
    EXPECT_EQ(host->trace, std::vector<std::string>{"flag seen"});
}

TEST_F(RoutineTest, FramesOfEndedRoutinesServeTheNextOnesAndTheHeapIsReachedByBlocks) {
    // Three frames let the 0.05 s waits come due at 60 frames a second, so the routines are
    // resumed and not just created. The frame after the stop separates one volley from the next.
    auto volley = [&](int routines) {
        for (int i = 0; i < routines; ++i) host->StartRoutine(host->SecondsCounter(0.05f));
        Step(3);
        host->StopAllRoutines();
        Step(1);
    };
    // The block count outlives a single test, so only its growth from here is meaningful.
    const std::size_t before = RoutineFrameBlocks();
    volley(300);  // the peak: a few blocks, each as big as all before it
    const std::size_t blocks = RoutineFrameBlocks();
    EXPECT_LE(blocks - before, 8u) << "a heap block per growth, not per routine";
    // Repeats the same peak five times, 1500 routines in all. Any frame not handed back would
    // sooner or later force a new block and change the count.
    for (int round = 0; round < 5; ++round) volley(300);
    EXPECT_EQ(RoutineFrameBlocks(), blocks) << "frames of ended routines are lent again";
    EXPECT_GT(host->ticks, 0);
}

TEST_F(RoutineTest, FramesReservedAheadServeThatManyRoutinesAtOnceWithoutTheHeap) {
    // More at once than any other case here starts: room made ahead, not in the volley.
    constexpr int kAtOnce = 2000;
    // The callable makes the same kind of routine as the loop below starts, because a coroutine's
    // frame size depends on its body and parameters.
    ReserveRoutineFramesOf(kAtOnce, [&] { return host->SecondsCounter(0.05f); });
    // Counted after the reservation, so blocks taken to make the room are not held against the
    // volley.
    const std::size_t blocks = RoutineFrameBlocks();
    for (int i = 0; i < kAtOnce; ++i) host->StartRoutine(host->SecondsCounter(0.05f));
    Step(1);
    EXPECT_EQ(RoutineFrameBlocks(), blocks);
    host->StopAllRoutines();
    Step(1);
    // A frame too big for the pools has nothing to reserve, and says nothing.
    ReserveRoutineFrames(1 << 20, 4);
    EXPECT_EQ(RoutineFrameBlocks(), blocks);
}

TEST_F(RoutineTest, StopAllRoutinesEndsEveryRoutineOfThatBehaviourOnly) {
    Host* other = GameObject::Create("other")->AddComponent<Host>();
    RoutineHandle a = host->StartRoutine(host->Counter(&OneFrame));
    RoutineHandle b = host->StartRoutine(host->SecondsCounter(0.05f));
    other->StartRoutine(other->Counter(&OneFrame));
    Step(5);
    host->StopAllRoutines();
    // No frame passes between the stop and these checks, so the handles must report the end at
    // once.
    EXPECT_TRUE(a.IsDone());
    EXPECT_TRUE(b.IsDone());
    int frozen = host->ticks;
    Step(10);
    EXPECT_EQ(host->ticks, frozen);
    // 5 frames before the stop and 10 after it: the other behaviour missed none.
    EXPECT_EQ(other->ticks, 15);
}

TEST_F(RoutineTest, ARoutineStoppingItsOwnerEndsAtItsNextWait) {
    RoutineHandle h = host->StartRoutine(host->StopsItself());
    Step(3);
    EXPECT_EQ(host->trace, std::vector<std::string>{"stopping"});
    EXPECT_TRUE(h.IsDone());
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectEndsItsRoutines) {
    RoutineHandle h = host->StartRoutine(host->Counter(&OneFrame));
    Step(2);
    host->gameObject().SetActive(false);
    EXPECT_TRUE(h.IsDone());
    host->gameObject().SetActive(true);
    Step(3);
    // Two ticks came before the object was deactivated; a routine that resumed with it would have
    // reached 5.
    EXPECT_EQ(host->ticks, 2) << "a deactivated routine must not come back";

    Host* doomed = GameObject::Create("doomed")->AddComponent<Host>();
    RoutineHandle d = doomed->StartRoutine(doomed->Counter(&OneFrame));
    GameObject::Destroy(&doomed->gameObject());
    // Destruction is given one frame to take effect before the handle is asked. From here on only
    // the handle is used, not the destroyed behaviour.
    Step();
    EXPECT_TRUE(d.IsDone());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectStartsNothingAndSaysSo) {
    host->gameObject().SetActive(false);
    LogCapture log;
    RoutineHandle h = host->StartRoutine(host->Steps());
    // An empty trace shows that not even the part before the first wait ran. The returned handle
    // is still usable and reads as done.
    EXPECT_TRUE(host->trace.empty());
    EXPECT_TRUE(h.IsDone());
    EXPECT_TRUE(log.Contains("inactive"));
}

TEST_F(RoutineTest, DelayedCallsUseGameTimeAndDieWithTheirOwner) {
    // The two calls add 1 and 10, so 11 proves that each fired exactly once.
    int fired = 0;
    host->Invoke([&] { ++fired; }, 0.25f);
    Runtime::Get().DelayedCall(0.25f, [&] { fired += 10; });
    // 14 frames are about 0.233 s, under the 0.25 s delay; the two after the pause make 0.267 s.
    // The 60 paused frames between them would be a full second if they counted.
    Step(14);
    EXPECT_EQ(fired, 0);
    Time::SetTimeScale(0);
    Step(60);
    EXPECT_EQ(fired, 0) << "paused time must hold delayed calls";
    Time::SetTimeScale(1);
    Step(2);
    EXPECT_EQ(fired, 11);

    Host* doomed = GameObject::Create("doomed")->AddComponent<Host>();
    doomed->Invoke([&] { fired = -1; }, 0.1f);
    GameObject::Destroy(&doomed->gameObject());
    Step(20);
    EXPECT_EQ(fired, 11);
}

// Uses no fixture, so it boots the shared runtime itself and resets it before and after. This lets
// it choose each frame's length.
TEST(TimeTest, DeltaTimeIsScaledAndClampedAndFixedStepsFollowGameTime) {
    Runtime::Get().Reset();
    Runtime::Get().Boot({});
    struct Fixed : Behaviour {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto* f = GameObject::Create("f")->AddComponent<Fixed>();
    for (int i = 0; i < 60; ++i) Runtime::Get().Frame(1.0f / 60.0f);
    // 60 frames of 1/60 s are one second of game time, and 50 fixed steps in it mean one per 0.02
    // s.
    EXPECT_EQ(f->steps, 50);
    Runtime::Get().Frame(2.0f);
    // A 2 s frame is cut to the maximum for game time, while the unscaled delta keeps the real
    // length.
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::kMaximumDeltaTime);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    Time::SetTimeScale(0.5f);
    Runtime::Get().Frame(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    Runtime::Get().Reset();
}

}  // namespace
}  // namespace bv::test
