/*
 * Runs coroutines on a loop whose clock moves only when a test moves it, so waits of hours take no
 * real time and wake times can be compared exactly. A spawned task is queued, then runs in turns
 * as the test lets the loop become idle, advances it or runs it to the end. The cases follow
 * values, failures and cancellation through nested tasks, then what becomes of waiting tasks when
 * the loop is destroyed or suspended.
 */
#include "async/Callback.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "async/VirtualLoop.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using halvio::async::Task;
using halvio::async::VirtualLoop;

namespace {

// The result of the sleep is ignored, so a cancelled wait still returns the value, only sooner.
Task<int> answerAfter(halvio::async::MainQueue* queue, std::chrono::nanoseconds wait, int value) {
    co_await halvio::async::sleep(*queue, wait);
    co_return value;
}

Task<int> failing() {
    throw std::runtime_error("broken");
    // Never reached, but it makes this function a coroutine. The exception is therefore kept in
    // the task and thrown where the task is awaited, not where failing() is called.
    co_return 0;
}

struct DestructionCounter {
    int* count;
    ~DestructionCounter() { ++*count; }
};

} // namespace

TEST(Spawn, BodyStartsOnALaterTurnAfterTheStarterReturns) {
    VirtualLoop loop;
    std::vector<std::string> order;
    // The lambda object is gone by the time the body runs, so a capture would dangle. Pointers
    // passed as arguments are copied into the coroutine's frame and stay usable, which is why the
    // tasks here take them that way.
    halvio::async::spawn(loop, [](std::vector<std::string>* log) -> Task<void> {
        log->push_back("task");
        co_return;
    }(&order));
    order.push_back("starter");
    EXPECT_EQ(order, std::vector<std::string>{"starter"});
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"starter", "task"}));
    EXPECT_EQ(loop.liveTasks(), 0u);
}

TEST(Task, AwaitedTasksHandBackValuesAndFailures) {
    VirtualLoop loop;
    int sum = 0;
    bool caught = false;
    halvio::async::spawn(loop, [](VirtualLoop* queue, int* out, bool* failed) -> Task<void> {
        *out = co_await answerAfter(queue, 1s, 40) + co_await answerAfter(queue, 2s, 2);
        try {
            co_await failing();
        } catch (const std::runtime_error&) {
            *failed = true;
        }
    }(&loop, &sum, &caught));
    loop.runAll();
    EXPECT_EQ(sum, 42);
    EXPECT_TRUE(caught);
    // The two waits of 1 and 2 seconds add up, because each task starts only when it is awaited.
    // Had they run side by side, this would be 2 seconds.
    EXPECT_EQ(loop.elapsed(), 3s);
}

TEST(Sleep, ResumesExactlyWhenTheWaitHasPassed) {
    VirtualLoop loop;
    std::optional<std::chrono::nanoseconds> wokeAt;
    bool completed = false;
    halvio::async::spawn(loop, [](VirtualLoop* queue, auto* at, bool* done) -> Task<void> {
        *done = co_await halvio::async::sleep(*queue, 700ms);
        *at = queue->elapsed();
    }(&loop, &wokeAt, &completed));
    // Stops one millisecond short, so that waking too early shows up as well as waking too late.
    loop.advance(699ms);
    EXPECT_FALSE(wokeAt);
    loop.advance(1ms);
    ASSERT_TRUE(wokeAt);
    EXPECT_EQ(*wokeAt, 700ms);
    EXPECT_TRUE(completed);
}

TEST(Sleep, CancellationEndsTheWaitEarlyAndIsVisibleAfterwards) {
    VirtualLoop loop;
    std::optional<bool> completed;
    bool sawCancelled = false;
    auto handle =
        halvio::async::spawn(loop, [](VirtualLoop* queue, auto* done, bool* cancelled) -> Task<void> {
            *done = co_await halvio::async::sleep(*queue, 10s);
            *cancelled = co_await halvio::async::isCancelled();
        }(&loop, &completed, &sawCancelled));
    loop.advance(3s);
    handle.cancel();
    EXPECT_FALSE(completed) << "resumes on a later turn, not inside cancel()";
    // Runs the queued resumption without moving the clock, which is why the elapsed time is still
    // 3 seconds below.
    loop.runUntilIdle();
    ASSERT_TRUE(completed);
    EXPECT_FALSE(*completed);
    EXPECT_TRUE(sawCancelled);
    EXPECT_EQ(loop.elapsed(), 3s);
    // The abandoned ten-second timer must be removed too, not left to fire into a finished task.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(Sleep, CancellationReachesAWaitInsideAnAwaitedTask) {
    VirtualLoop loop;
    std::optional<std::chrono::nanoseconds> finishedAt;
    auto handle = halvio::async::spawn(loop, [](VirtualLoop* queue, auto* at) -> Task<void> {
        co_await answerAfter(queue, 10s, 7);
        *at = queue->elapsed();
    }(&loop, &finishedAt));
    loop.advance(2s);
    // The handle belongs to the outer task, while the wait is inside the one it awaits, so the
    // cancellation has to travel inwards. The outer task then carries on at 2 seconds instead of
    // 10.
    handle.cancel();
    loop.runUntilIdle();
    ASSERT_TRUE(finishedAt);
    EXPECT_EQ(*finishedAt, 2s);
}

TEST(Sleep, ATaskCancelledBeforeItStartsDoesNotWait) {
    VirtualLoop loop;
    std::optional<bool> completed;
    auto handle = halvio::async::spawn(loop, [](VirtualLoop* queue, auto* done) -> Task<void> {
        *done = co_await halvio::async::sleep(*queue, 1h);
    }(&loop, &completed));
    // The body has not begun yet. It still runs, as the filled result shows, but its sleep returns
    // false at once.
    handle.cancel();
    loop.runUntilIdle();
    ASSERT_TRUE(completed);
    EXPECT_FALSE(*completed);
    EXPECT_EQ(loop.elapsed(), 0s);
}

TEST(Callback, ResumesOnceWhetherTheAnswerComesAtOnceOrLater) {
    VirtualLoop loop;
    std::function<void(int)> later;
    std::vector<int> seen;
    halvio::async::spawn(loop, [](std::function<void(int)>* keep, std::vector<int>* out) -> Task<void> {
        // Here resume is called while the callback is still being set up, before the task has had
        // a chance to wait for it.
        out->push_back(co_await halvio::async::awaitCallback<int>([](auto resume) { resume(1); }));
        out->push_back(co_await halvio::async::awaitCallback<int>([keep](auto resume) { *keep = resume; }));
    }(&later, &seen));
    loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
    // The task continues inside this call, so the value is there without another turn of the loop.
    // The second call finds the answer already given and is ignored.
    later(2);
    later(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(VirtualLoop, GoingAwayFreesWaitingTasksAndDisarmsTheirCallbacks) {
    int destroyed = 0;
    // Declared outside the block so that it outlives the loop and can be called after it.
    std::function<void(int)> orphan;
    {
        VirtualLoop loop;
        halvio::async::spawn(loop, [](VirtualLoop* queue, int* count) -> Task<void> {
            // Lives in the coroutine's frame, so it counts the frame being destroyed even though
            // the body never gets past its wait.
            DestructionCounter guard{count};
            co_await halvio::async::sleep(*queue, 1h);
        }(&loop, &destroyed));
        halvio::async::spawn(loop, [](std::function<void(int)>* keep, int* count) -> Task<void> {
            DestructionCounter guard{count};
            co_await halvio::async::awaitCallback<int>([keep](auto resume) { *keep = resume; });
        }(&orphan, &destroyed));
        loop.runUntilIdle();
        // One task waits on a timer and the other on a callback that nothing has called, so the
        // loop must free both kinds.
        EXPECT_EQ(loop.liveTasks(), 2u);
    }
    EXPECT_EQ(destroyed, 2);
    orphan(1); // a late answer to a task that no longer exists is dropped
}

TEST(VirtualLoop, SuspendMovesTheClockButEachTimerKeepsTheDelayItHadLeft) {
    VirtualLoop loop;
    std::vector<std::pair<int, std::chrono::nanoseconds>> fired;
    for (const int seconds : {10, 90})
        loop.schedule(std::chrono::seconds{seconds},
                      [&, seconds] { fired.emplace_back(seconds, loop.elapsed()); });
    loop.advance(5s);
    loop.suspend(2h);
    EXPECT_EQ(loop.elapsed(), 2h + 5s);
    EXPECT_TRUE(fired.empty()) << "nothing runs while asleep";
    loop.advance(10min);
    // After 5 seconds the timers have 5 and 85 seconds left, and two hours asleep use up none of
    // that. They fire at 2h + 5s + 5s and 2h + 5s + 85s.
    EXPECT_EQ(fired, (std::vector<std::pair<int, std::chrono::nanoseconds>>{{10, 2h + 10s}, {90, 2h + 90s}}));
}
