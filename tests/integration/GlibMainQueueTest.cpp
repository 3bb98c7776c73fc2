#include "platform/linux/GlibMainQueue.h"

#include "async/Callback.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "platform/linux/SystemClock.h"
#include "support/RealLoop.h"

#include <cstdlib>
#include <date/tz.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;
using halvio::GlibMainQueue;
using halvio::async::Task;
using halvio::testing::iterateUntil;

namespace {} // namespace

TEST(GlibMainQueue, SpawnedBodyRunsOnALaterIterationAfterTheStarter) {
    GlibMainQueue queue;
    std::vector<int> order;
    bool done = false;
    halvio::async::spawn(queue, [](std::vector<int>* log, bool* finished) -> Task<void> {
        log->push_back(2);
        *finished = true;
        co_return;
    }(&order, &done));
    order.push_back(1);
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return done; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.liveTasks(), 0u);
}

TEST(GlibMainQueue, SleepWaitsAtLeastItsDelayAndCancellationEndsItEarly) {
    GlibMainQueue queue;
    std::optional<bool> fullWait;
    std::optional<bool> cancelledWait;
    bool longWaitStarted = false;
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

    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return longWaitStarted; }));
    handle.cancel();
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return fullWait && cancelledWait; }));
    EXPECT_TRUE(*fullWait);
    EXPECT_GE(slept, 30ms);
    EXPECT_FALSE(*cancelledWait);
    EXPECT_EQ(queue.liveTasks(), 0u);
}

TEST(GlibMainQueue, AwaitsARealGioCallback) {
    GlibMainQueue queue;
    std::optional<std::string> contents;
    bool done = false;
    char path[] = "/tmp/halvio-queue-XXXXXX";
    const int fd = g_mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hello", 5), 5);
    close(fd);
    halvio::async::spawn(queue, [](std::string file, auto* out, bool* finished) -> Task<void> {
        GFile* handle = g_file_new_for_path(file.c_str());
        *out = co_await halvio::async::awaitCallback<std::string>(
            [handle](std::function<void(std::string)> resume) {
                g_file_load_contents_async(
                    handle, nullptr,
                    [](GObject* source, GAsyncResult* result, gpointer data) {
                        auto* answer = static_cast<std::function<void(std::string)>*>(data);
                        char* bytes = nullptr;
                        gsize length = 0;
                        std::string text;
                        if (g_file_load_contents_finish(G_FILE(source), result, &bytes, &length, nullptr,
                                                        nullptr))
                            text.assign(bytes, length);
                        g_free(bytes);
                        (*answer)(text);
                        delete answer;
                    },
                    new std::function<void(std::string)>(std::move(resume)));
            });
        g_object_unref(handle);
        *finished = true;
    }(path, &contents, &done));
    ASSERT_TRUE(iterateUntil(queue.context(), [&] { return done; }));
    unlink(path);
    EXPECT_EQ(contents, "hello");
}

TEST(SystemClock, FollowsTheTimeZoneNamedByTz) {
    halvio::SystemClock clock;
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(clock.zone().name(), "America/New_York");
    setenv("TZ", ":Europe/Berlin", 1);
    EXPECT_EQ(clock.zone().name(), "Europe/Berlin");
    setenv("TZ", "Mars/Olympus", 1);
    EXPECT_EQ(clock.zone().name(), date::current_zone()->name())
        << "an unknown name falls back to the system's";
    unsetenv("TZ");
    EXPECT_EQ(clock.zone().name(), date::current_zone()->name());
}
