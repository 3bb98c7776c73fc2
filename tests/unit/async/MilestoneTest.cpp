/*
 * Checks that a Milestone calls a listener exactly once, whether it was registered before or after
 * reach(), and however often reach() is called.
 */
#include "async/Milestone.h"

#include <gtest/gtest.h>

namespace {

using halvio::async::Milestone;

TEST(Milestone, TellsItsListenerOnceWhetherItListensBeforeOrAfter) {
    Milestone before;
    int toldBefore = 0;
    before.whenReached([&] { ++toldBefore; });
    EXPECT_EQ(toldBefore, 0);
    before.reach();
    before.reach();
    EXPECT_EQ(toldBefore, 1);

    Milestone after;
    after.reach();
    int toldAfter = 0;
    after.whenReached([&] { ++toldAfter; });
    EXPECT_EQ(toldAfter, 1) << "at once";
    after.reach();
    EXPECT_EQ(toldAfter, 1);
}

TEST(Milestone, AListenerThatListensAgainFromItsCallIsToldAtOnce) {
    Milestone milestone;
    int told = 0;
    // Only the inner listener counts. It registers while reach() is still running, so
    // whenReached() must cope with being called from a listener.
    milestone.whenReached([&] { milestone.whenReached([&] { ++told; }); });
    milestone.reach();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(milestone.reached());
}

} // namespace
