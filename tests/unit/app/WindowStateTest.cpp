/*
 * Checks that a window's state survives saving and loading, and that missing or impossible sizes
 * load as 1280 by 840.
 */
#include "app/WindowState.h"

#include "platform/testing/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace {

using halvio::app::WindowState;

TEST(WindowState, AFirstRunUsesTheDefaultSizeAndALaterOneTheSavedState) {
    halvio::testing::MemoryDefaults defaults;
    EXPECT_EQ(WindowState::load(defaults), (WindowState{1280, 840, false}));
    WindowState{1500, 1000, true}.save(defaults);
    EXPECT_EQ(WindowState::load(defaults), (WindowState{1500, 1000, true}));
}

TEST(WindowState, ASizeNoWindowCanHaveFallsBackToTheDefault) {
    // 899 and 599 are each too small by themselves, beside an acceptable other side. The last
    // height does not fit in 32 bits.
    const struct {
        std::int64_t width;
        std::int64_t height;
    } cases[] = {{899, 700}, {1000, 599}, {-5, 700}, {40000, 900}, {1000, 1LL << 40}};
    for (const auto& c : cases) {
        halvio::testing::MemoryDefaults defaults;
        defaults.setInteger("window.width", c.width);
        defaults.setInteger("window.height", c.height);
        const auto state = WindowState::load(defaults);
        // One bad side discards both: 1000 by 599 loads as 1280 by 840, not 1000 by 840.
        EXPECT_EQ(state.width, 1280) << c.width << "x" << c.height;
        EXPECT_EQ(state.height, 840) << c.width << "x" << c.height;
    }
}

} // namespace
