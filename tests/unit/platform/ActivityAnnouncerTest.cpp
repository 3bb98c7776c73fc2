/*
 * Runs ActivityAnnouncer on a virtual clock, so its delay can be hit to the nanosecond without
 * real waiting. A report of lost focus starts a timer on the loop, advance() lets it fire, and the
 * callback appends the new state to a list the tests compare. Regained focus is announced at once,
 * without the loop having to run.
 */
#include "platform/ActivityAnnouncer.h"

#include "async/VirtualLoop.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using halvio::ActivityAnnouncer;

// An announcer on virtual time with the announcements it made.
struct Announcements {
    // The callback captures this, so the object must stay where it was built.
    explicit Announcements(bool active)
        : announcer(std::in_place, loop, active, [this](bool now) { made.push_back(now); }) {}

    // Declared before the announcer, as is made, so that both outlive it: it is handed the loop
    // and its callback writes to the list.
    halvio::async::VirtualLoop loop;
    std::vector<bool> made;
    // Optional so that a test can destroy the announcer early while the loop lives on.
    std::optional<ActivityAnnouncer> announcer;
};

TEST(ActivityAnnouncer, FocusGoneForLessThanTheDelayIsNoLeaving) {
    Announcements a{true};
    a.announcer->report(false);
    a.loop.advance(ActivityAnnouncer::resignDelay - 1ms);
    a.announcer->report(true);
    a.loop.advance(10s);
    EXPECT_TRUE(a.made.empty());
    EXPECT_TRUE(a.announcer->active());
    EXPECT_EQ(a.loop.pendingTimers(), 0u);
}

TEST(ActivityAnnouncer, FocusGoneForTheDelayResignsOnceAndComingBackBecomesActiveAtOnce) {
    Announcements a{true};
    a.announcer->report(false);
    a.loop.advance(ActivityAnnouncer::resignDelay / 2);
    // Counted from when the focus went, not from the last report.
    a.announcer->report(false);
    // Half the delay plus half less 1ns stops just short of it. Had the second report restarted
    // the wait, the last 1ns below would not be enough.
    a.loop.advance(ActivityAnnouncer::resignDelay / 2 - 1ns);
    EXPECT_TRUE(a.made.empty());
    a.loop.advance(1ns);
    EXPECT_EQ(a.made, std::vector<bool>{false});
    EXPECT_FALSE(a.announcer->active());

    a.announcer->report(false);
    a.loop.advance(10s);
    EXPECT_EQ(a.made, std::vector<bool>{false});

    a.announcer->report(true);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma in the braces.
    EXPECT_EQ(a.made, (std::vector<bool>{false, true}));
    a.announcer->report(true);
    a.loop.advance(10s);
    EXPECT_EQ(a.made, (std::vector<bool>{false, true}));
}

TEST(ActivityAnnouncer, OnlyChangesFromTheStartingStateAreAnnounced) {
    Announcements inactive{false};
    inactive.announcer->report(false);
    EXPECT_EQ(inactive.loop.pendingTimers(), 0u);
    inactive.announcer->report(true);
    EXPECT_EQ(inactive.made, std::vector<bool>{true});

    Announcements active{true};
    active.announcer->report(true);
    active.loop.advance(10s);
    EXPECT_TRUE(active.made.empty());
}

TEST(ActivityAnnouncer, GoneWhileWaitingToResignAnnouncesNothingLater) {
    Announcements a{true};
    a.announcer->report(false);
    a.announcer.reset();
    // Checked before time moves, so it shows that the destructor cancelled the timer, not that the
    // timer ran out.
    EXPECT_EQ(a.loop.pendingTimers(), 0u);
    a.loop.advance(10s);
    EXPECT_TRUE(a.made.empty());
}

} // namespace
