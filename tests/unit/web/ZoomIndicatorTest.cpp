/*
 * Checks that a zoom change shows its level and hides it after 1.5 seconds, using a virtual loop
 * whose time moves only by advance. The callback receives the text to show, or nullopt to hide it.
 */
#include "web/ZoomIndicator.h"

#include "async/VirtualLoop.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::web::ZoomIndicator;

namespace {

class ZoomIndicatorTest : public ::testing::Test {
protected:
    // The order of these members matters: the indicator is built last and destroyed first, while
    // the loop and the text its callback writes still exist.
    std::shared_ptr<halvio::async::VirtualLoop> loop = std::make_shared<halvio::async::VirtualLoop>();
    std::optional<std::string> shown;
    ZoomIndicator indicator{loop, [this](std::optional<std::string> text) { shown = std::move(text); }};
};

TEST_F(ZoomIndicatorTest, TheLevelShowsForASecondAndAHalf) {
    EXPECT_FALSE(shown);
    indicator.changed(120);
    EXPECT_EQ(shown, "120\u00a0%");
    EXPECT_TRUE(indicator.shown());
    loop->advance(1499ms);
    EXPECT_EQ(shown, "120\u00a0%");
    loop->advance(1ms);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(indicator.shown());
}

TEST_F(ZoomIndicatorTest, EachChangeShowsTheNewLevelAndStartsTheMomentOver) {
    indicator.changed(110);
    loop->advance(1s);
    indicator.changed(120);
    EXPECT_EQ(shown, "120\u00a0%");
    // A timer left over from the first change would have hidden the text at 1.5 s.
    loop->advance(1s);
    EXPECT_EQ(shown, "120\u00a0%") << "2 s after the first change, 1 s after the last";
    loop->advance(500ms);
    EXPECT_FALSE(shown);
    EXPECT_EQ(loop->pendingTimers(), 0u);
}

TEST_F(ZoomIndicatorTest, GoingAwayWhileShownLeavesNoTimer) {
    {
        ZoomIndicator brief{loop, [](std::optional<std::string> text) {
                                EXPECT_TRUE(text) << "nothing is left to hide once it is gone";
                            }};
        brief.changed(90);
    }
    EXPECT_EQ(loop->pendingTimers(), 0u);
    // Goes past the 1.5 s so that a leftover timer would fire and fail the callback's check.
    loop->advance(2s);
}

} // namespace
