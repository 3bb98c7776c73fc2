/*
 * Checks that the morning and reminder schedulers can share one notification centre without
 * removing each other's requests. Each cancelAll reads the pending list, picks the identifiers
 * with its own prefix and asks for their removal, so the prefixes are all that separates the two.
 */
#include "async/Spawn.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using halvio::MorningSummary;
using halvio::Reminders;

namespace {

class NotificationCleanupTest : public halvio::testing::PlatformTest {
protected:
    // Adds to whatever is pending. In the first test the second batch therefore joins the two
    // survivors of the first, and cancelling reminders then removes both reminder-4 and
    // reminder-5.
    void seed(std::initializer_list<const char*> identifiers) {
        for (const auto* id : identifiers)
            fakes.notifications->seed(
                {id, {"t", "", "b", true, "x"}, halvio::TimeIntervalTrigger{std::chrono::seconds{60}}});
    }
    std::vector<std::string> afterRunning(halvio::async::Task<void> task) {
        halvio::async::spawn(*fakes.loop, std::move(task));
        fakes.loop->runUntilIdle();
        return fakes.notifications->pendingIdentifiers();
    }
};

TEST_F(NotificationCleanupTest, EachSchedulerRemovesOnlyItsOwnPrefix) {
    seed({"morning-2026-03-02", "reminder-4@2026-03-02T10:00", "preview-morning", "morning-2026-03-03"});
    EXPECT_EQ(afterRunning(MorningSummary::shared().cancelAll()),
              (std::vector<std::string>{"reminder-4@2026-03-02T10:00", "preview-morning"}));

    seed({"morning-2026-03-02", "reminder-5@2026-03-02T11:00"});
    EXPECT_EQ(afterRunning(Reminders::shared().cancelAll()),
              (std::vector<std::string>{"preview-morning", "morning-2026-03-02"}));
}

TEST_F(NotificationCleanupTest, PrefixMustStartTheIdentifier) {
    // The match is case-sensitive and includes the hyphen, so "morning" and "reminders-3" stay. A
    // bare "reminder-" has the full prefix and goes, although no id follows.
    seed({"xmorning-1", "Morning-2", "morning", "reminders-3", "reminder-"});
    afterRunning(MorningSummary::shared().cancelAll());
    EXPECT_EQ(afterRunning(Reminders::shared().cancelAll()),
              (std::vector<std::string>{"xmorning-1", "Morning-2", "morning", "reminders-3"}));
}

TEST_F(NotificationCleanupTest, WithNothingPendingTheEmptyRemovalIsStillAsked) {
    afterRunning(MorningSummary::shared().cancelAll());
    EXPECT_EQ(fakes.notifications->calls(), (std::vector<std::string>{"pending", "remove []"}));
}

TEST_F(NotificationCleanupTest, BothMayRunAtOnce) {
    seed({"morning-a", "reminder-b", "preview-morning"});
    // Both tasks are queued before the loop runs, so their list and remove steps may interleave.
    halvio::async::spawn(*fakes.loop, MorningSummary::shared().cancelAll());
    halvio::async::spawn(*fakes.loop, Reminders::shared().cancelAll());
    fakes.loop->runUntilIdle();
    EXPECT_EQ(fakes.notifications->pendingIdentifiers(), std::vector<std::string>{"preview-morning"});
}

} // namespace
