/*
 * Runs the queue on a real GLib main context and real time to check order, threads, timers and
 * cancellation; the last test checks that SystemClock follows TZ. Nearly every queue test has the
 * same shape: it posts work or spawns a coroutine, then turns the context with iterateUntil()
 * until a local variable shows the outcome. Coroutines report through pointers to those locals,
 * which therefore have to outlive every write made through them.
 */
#include "platform/linux/GlibMainQueue.h"

#include "async/Aside.h"
#include "async/Callback.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "platform/linux/SystemClock.h"
#include "support/RealLoop.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <date/tz.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using halvio::GlibMainQueue;
using halvio::async::Task;
using halvio::testing::iterateUntil;

namespace {

// Keeps the thread busy instead of sleeping or turning the context, so the whole span is spent
// inside the callback that calls it. A span of zero returns at once.
void spinFor(std::chrono::microseconds span) {
    const gint64 until = g_get_monotonic_time() + span.count();
    while (g_get_monotonic_time() < until) {
    }
}

} // namespace

TEST(GlibMainQueue, SpawnedBodyRunsOnALaterIterationAfterTheStarter) {
    GlibMainQueue queue;
    std::vector<int> order;
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine's frame, while captures would stay in the lambda object, which is gone at the end
    // of this statement, before the body runs.
    halvio::async::spawn(queue, [](std::vector<int>* log, bool* finished) -> Task<void> {
        log->push_back(2);
        *finished = true;
        co_return;
    }(&order, &done));
    // Had spawn() run the body at once, the log would read 2, 1.
    order.push_back(1);
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return done; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // A finished task no longer counts as live.
    EXPECT_EQ(queue.liveTasks(), 0u);
}

TEST(GlibMainQueue, ABurstOfPostedWorkRunsInOrderInSlicesThatLetOtherSourcesIn) {
    GlibMainQueue queue;
    std::vector<std::string> order;
    // At half a slice each, twenty pieces take about ten slices.
    constexpr int burst = 20;
    // Each piece takes longer than a slice's share, so the burst cannot end in one turn.
    const auto piece = std::chrono::duration_cast<std::chrono::microseconds>(GlibMainQueue::slice) / 2;
    // `i` is captured by value because the loop is over by the time the pieces run.
    for (int i = 0; i < burst; ++i)
        queue.post([&, i] {
            // Both are added while the burst is under way: the timer is due at once and should cut
            // in, the posted piece has to wait behind the nineteen already queued.
            if (i == 0) {
                queue.schedule(0ms, [&] { order.push_back("timer"); });
                queue.post([&] { order.push_back("posted by work"); });
            }
            spinFor(piece);
            order.push_back(std::to_string(i));
        });
    // The twenty pieces plus the timer and the piece posted by the first one.
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return order.size() == burst + 2; }));

    std::vector<std::string> work;
    // The timer's place depends on timing, so it is taken out before the exact order of the rest
    // is compared.
    std::copy_if(order.begin(), order.end(), std::back_inserter(work),
                 [](const auto& entry) { return entry != "timer"; });
    std::vector<std::string> expected;
    for (int i = 0; i < burst; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("posted by work");
    EXPECT_EQ(work, expected) << "posted work runs first in, first out";
    // The index is the number of entries logged before the timer. At two pieces a slice, 0 and 1
    // fill the slice under way and 2 and 3 the next, which puts the timer at 4 at the latest;
    // after the burst it would be at 20 or later.
    const auto timer = std::find(order.begin(), order.end(), "timer") - order.begin();
    // The slice under way and the one of the turn the timer comes due in run first.
    EXPECT_LE(timer, 4) << "a timer due during the burst runs between slices, not after the burst";
}

TEST(GlibMainQueue, WorkAsideRunsOnAnotherThreadAndTheTaskGoesOnOnTheMainOne) {
    GlibMainQueue queue;
    const auto main = std::this_thread::get_id();
    std::optional<std::thread::id> worker;
    std::optional<std::thread::id> resumedOn;
    halvio::async::spawn(queue, [](GlibMainQueue* q, auto* ranOn, auto* wentOnOn) -> Task<void> {
        *ranOn = co_await halvio::async::aside(*q, [] { return std::this_thread::get_id(); });
        *wentOnOn = std::this_thread::get_id();
    }(&queue, &worker, &resumedOn));
    // `resumedOn` is written last, so once it has a value `worker` has one too. That matters for
    // the check below, since an empty optional would also differ from `main`.
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return resumedOn.has_value(); }));
    EXPECT_NE(worker, main);
    EXPECT_EQ(resumedOn, main);
    EXPECT_EQ(queue.liveTasks(), 0u);
}

TEST(GlibMainQueue, WorkAsideFinishingAfterItsQueueIsGoneResumesNothing) {
    // Atomic because the job touches them on another thread, and declared outside the block
    // because the job is still running when the queue is destroyed.
    std::atomic<bool> release = false;
    std::atomic<bool> finished = false;
    bool resumed = false;
    {
        GlibMainQueue queue;
        bool started = false;
        halvio::async::spawn(
            queue, [](GlibMainQueue* q, bool* begun, auto* let, auto* end, bool* wentOn) -> Task<void> {
                *begun = true;
                // The job holds only the two atomics' addresses and nothing of the queue, so it
                // can go on once the queue is gone.
                co_await halvio::async::aside(*q, [let, end] {
                    // Spins until the test lets go, which keeps the job unfinished while the queue
                    // is destroyed.
                    while (!*let) {
                    }
                    *end = true;
                    return 1;
                });
                *wentOn = true;
            }(&queue, &started, &release, &finished, &resumed));
        // The task does not suspend between setting `started` and reaching aside(), so when this
        // returns the job has been handed over.
        ASSERT_TRUE(iterateUntil(queue.context(), [&] { return started; }));
    }
    // The queue's destructor has returned by now with the job still spinning; one that waited for
    // the job would never get here.
    release = true;
    ASSERT_TRUE(iterateUntil(nullptr, [&] { return finished.load(); }));
    // The job's way back is an idle source on the context; let it run.
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(nullptr, FALSE);
    // `resumed` lives outside the block, so a task wrongly resumed would show here.
    EXPECT_FALSE(resumed);
}

TEST(GlibMainQueue, SleepWaitsAtLeastItsDelayAndCancellationEndsItEarly) {
    GlibMainQueue queue;
    std::optional<bool> fullWait;
    std::optional<bool> cancelledWait;
    bool longWaitStarted = false;
    // Taken before the spawn, so the measured time covers the whole sleep.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration slept{};
    halvio::async::spawn(queue, [](GlibMainQueue* q, auto* result, auto* took, auto start) -> Task<void> {
        *result = co_await halvio::async::sleep(*q, 30ms);
        *took = std::chrono::steady_clock::now() - start;
    }(&queue, &fullWait, &slept, started));
    auto handle =
        halvio::async::spawn(queue, [](GlibMainQueue* q, bool* waiting, auto* result) -> Task<void> {
            *waiting = true;
            *result = co_await halvio::async::sleep(*q, 1h);
        }(&queue, &longWaitStarted, &cancelledWait));

    // Cancelling only after the body has begun makes the cancellation hit the sleep itself, not a
    // task that has yet to start.
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return longWaitStarted; }));
    handle.cancel();
    // Tests whether the optionals are filled, not what they hold: a cancelled wait answers false
    // and still counts as arrived. The hour-long sleep can end in time only through the
    // cancellation.
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return fullWait && cancelledWait; }));
    EXPECT_TRUE(*fullWait);
    // Only the lower bound is checked, since a busy machine may wake the task later.
    EXPECT_GE(slept, 30ms);
    EXPECT_FALSE(*cancelledWait);
    EXPECT_EQ(queue.liveTasks(), 0u);
}

TEST(GlibMainQueue, AwaitsARealGioCallback) {
    GlibMainQueue queue;
    std::optional<std::string> contents;
    bool done = false;
    // An array and not a pointer to a literal, because g_mkstemp() writes the final name over the
    // X's.
    char path[] = "/tmp/halvio-queue-XXXXXX";
    const int fd = g_mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hello", 5), 5);
    close(fd);
    // The path is taken as a std::string by value, so the coroutine's frame has its own copy.
    halvio::async::spawn(queue, [](std::string file, auto* out, bool* finished) -> Task<void> {
        GFile* handle = g_file_new_for_path(file.c_str());
        *out = co_await halvio::async::awaitCallback<std::string>(
            [handle](std::function<void(std::string)> resume) {
                // GIO takes a plain function pointer, which cannot capture. The resume function
                // therefore travels on the heap as the user data, and the callback takes it over.
                g_file_load_contents_async(
                    handle, nullptr,
                    [](GObject* source, GAsyncResult* result, gpointer data) {
                        auto* answer = static_cast<std::function<void(std::string)>*>(data);
                        char* bytes = nullptr;
                        gsize length = 0;
                        std::string text;
                        // The length is used because the contents may hold NUL bytes. On failure
                        // `text` stays empty and the task still resumes, so the test fails on the
                        // comparison instead of waiting for its timeout.
                        if (g_file_load_contents_finish(G_FILE(source), result, &bytes, &length, nullptr,
                                                        nullptr))
                            text.assign(bytes, length);
                        g_free(bytes);
                        (*answer)(text);
                        // Deleted after the call, since a function object has to outlive its own
                        // call.
                        delete answer;
                    },
                    new std::function<void(std::string)>(std::move(resume)));
            });
        // Drops the reference g_file_new_for_path() gave, once the load is over.
        g_object_unref(handle);
        *finished = true;
    }(path, &contents, &done));
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return done; }));
    unlink(path);
    EXPECT_EQ(contents, "hello");
}

TEST(SystemClock, FollowsTheTimeZoneNamedByTz) {
    // Constructed before TZ is changed, so the checks pass only if zone() looks at the variable on
    // each call.
    halvio::SystemClock clock;
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(clock.zone().name(), "America/New_York");
    // POSIX allows a colon before the name; it is not part of the zone's name.
    setenv("TZ", ":Europe/Berlin", 1);
    EXPECT_EQ(clock.zone().name(), "Europe/Berlin");
    setenv("TZ", "Mars/Olympus", 1);
    EXPECT_EQ(clock.zone().name(), date::current_zone()->name())
        << "an unknown name falls back to the system's";
    // With no TZ the clock gives the system's zone, as for an unknown name.
    unsetenv("TZ");
    EXPECT_EQ(clock.zone().name(), date::current_zone()->name());
}
