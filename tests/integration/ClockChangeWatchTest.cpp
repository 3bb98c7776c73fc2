// The clock and time-zone watch on the real kernel timer and file monitor, on GLib's main loop.
#include "notifier/ClockChangeWatch.h"

#include <chrono>
#include <filesystem>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <time.h>

namespace {

using halvio::notifier::ClockChangeWatch;

// Runs the default main context until `done`, or gives up after a few seconds.
template <typename Done> bool runUntil(Done done) {
    bool expired = false;
    const guint limit = g_timeout_add_seconds(
        5,
        +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired)
        g_main_context_iteration(nullptr, TRUE);
    if (!expired)
        g_source_remove(limit);
    return done();
}

// What the main context has ready now.
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class ClockChangeWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "zone-XXXXXX").string();
        ASSERT_NE(g_mkdtemp(name.data()), nullptr);
        folder = name;
        std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/London", folder / "localtime");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    int changes = 0;
};

TEST_F(ClockChangeWatchTest, ReplacingTheZoneLinkTellsOfAChange) {
    ClockChangeWatch watch([this] { ++changes; }, folder / "localtime");
    drain();
    EXPECT_EQ(changes, 0) << "nothing changed yet";
    // As time zone tools do: a new link renamed over the old.
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Kolkata", folder / "localtime.new");
    std::filesystem::rename(folder / "localtime.new", folder / "localtime");
    EXPECT_TRUE(runUntil([this] { return changes > 0; }));
}

TEST_F(ClockChangeWatchTest, SettingTheClockTellsOfAChange) {
    ClockChangeWatch watch([this] { ++changes; }, folder / "localtime");
    ASSERT_TRUE(watch.watchesClock());
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // To the time it is: the kernel tells every such timer all the same.
    if (clock_settime(CLOCK_REALTIME, &now) != 0)
        GTEST_SKIP() << "this user may not set the clock";
    EXPECT_TRUE(runUntil([this] { return changes > 0; }));
    // Armed again: a second setting is told too.
    const int first = changes;
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0);
    EXPECT_TRUE(runUntil([&] { return changes > first; }));
}

} // namespace
