// The pool that steps several physics worlds at once: every task of a round
// runs exactly once, Run returns only when all have, rounds never mix, and
// workers that fell asleep wake for the next round.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/physics/StepPool.h"

namespace bv::test {
namespace {

TEST(StepPoolTest, EveryTaskOfEveryRoundRunsOnceAndIsDoneWhenRunReturns) {
    struct Case {
        int workers, count, rounds;
        bool napBetween;  // long enough between rounds for every worker to fall asleep
    } cases[] = {
        {1, 1, 200, false}, {1, 2, 2000, false}, {1, 3, 2000, false}, {3, 3, 2000, false},
        {3, 16, 500, false}, {2, 5, 20, true},   {6, 2, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.count) + " tasks");
        StepPool pool(c.workers);
        ASSERT_EQ(pool.workers(), c.workers);
        std::vector<std::atomic<int>> calls(static_cast<size_t>(c.count));
        std::atomic<int> outOfRange{0};
        int unfinished = 0, wrongCounts = 0;
        for (int round = 1; round <= c.rounds; ++round) {
            // Each task leaves its mark late, after some work: a Run that
            // returned before a worker's task ended would see it missing.
            auto task = [&](int i) {
                if (i < 0 || i >= c.count) {
                    outOfRange.fetch_add(1);
                    return;
                }
                volatile unsigned spin = 0;
                for (int k = 0; k < 200 * (i + 1); ++k) spin = spin + 1;
                calls[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed);
            };
            pool.Run(c.count, task);
            for (auto& n : calls) {
                const int v = n.load(std::memory_order_relaxed);
                if (v < round) ++unfinished;
                if (v != round) ++wrongCounts;
            }
            if (c.napBetween) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(outOfRange.load(), 0);
        EXPECT_EQ(unfinished, 0) << "Run returned before its tasks ended";
        EXPECT_EQ(wrongCounts, 0) << "a task ran twice or not at all";
    }
}

TEST(StepPoolTest, WorkersTakeTasksWhenTheCallerIsBusy) {
    // The caller holds its first task until some other thread has run one:
    // that can only end if a worker, awake or woken, takes the rest.
    for (bool sleepFirst : {false, true}) {
        SCOPED_TRACE(sleepFirst ? "workers asleep" : "workers spinning");
        StepPool pool(2);
        const std::thread::id caller = std::this_thread::get_id();
        for (int round = 0; round < 50; ++round) {
            if (sleepFirst) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::atomic<int> byOthers{0};
            auto task = [&](int) {
                if (std::this_thread::get_id() != caller) {
                    byOthers.fetch_add(1);
                    return;
                }
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (byOthers.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            };
            const uint64_t before = pool.tasksOnWorkers();
            pool.Run(3, task);
            ASSERT_GE(byOthers.load(), 1) << "round " << round;
            EXPECT_EQ(pool.tasksOnWorkers() - before, static_cast<uint64_t>(byOthers.load()));
        }
    }
}

TEST(StepPoolTest, TheThreadSettingResolvesWithinBounds) {
    struct Case {
        int set, setting, resolved;  // resolved -1: the CPUs this process may use
    } cases[] = {{1, 1, 1}, {3, 3, 3}, {16, 16, 16}, {40, 16, 16}, {-2, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.set));
        SetPhysicsThreads(c.set);
        EXPECT_EQ(PhysicsThreadsSetting(), c.setting);
        if (c.resolved > 0) {
            EXPECT_EQ(PhysicsThreads(), c.resolved);
        } else {
            EXPECT_GE(PhysicsThreads(), 1);
            EXPECT_LE(PhysicsThreads(), kMaxPhysicsThreads);
            EXPECT_LE(PhysicsThreads(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        }
    }
    SetPhysicsThreads(0);
}

}  // namespace
}  // namespace bv::test
