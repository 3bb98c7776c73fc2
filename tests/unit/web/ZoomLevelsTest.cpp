/*
 * Checks the zoom steps, from 30 to 300 percent: moving along them, rounding odd values to them,
 * and storing and showing the level. The store is a MemoryDefaults passed by pointer, and a null
 * one is accepted.
 */
#include "web/ZoomLevels.h"

#include "platform/testing/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <limits>

using namespace halvio::web;

namespace {

TEST(ZoomLevels, InAndOutMoveAlongTheStepsAndStopAtTheEnds) {
    struct Case {
        int from, in, out;
    };
    // Moving from between steps must not round first: 68 rounded to 67 would then zoom out to 50
    // instead of 67.
    const Case cases[] = {
        {100, 110, 90},
        {30, 50, 30},
        {50, 67, 30},
        {67, 80, 50},
        {90, 100, 80},
        {133, 150, 120},
        {240, 300, 200},
        {300, 300, 240},
        // A level between steps goes to the step on either side, not two away.
        {115, 120, 110},
        {66, 67, 50},
        {68, 80, 67},
        // Beyond the ends.
        {10, 30, 30},
        {0, 30, 30},
        {-5, 30, 30},
        {500, 300, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoomIn(c.from), c.in) << c.from;
        EXPECT_EQ(zoomOut(c.from), c.out) << c.from;
    }
}

TEST(ZoomLevels, EveryStepIsReachedFromTheDefaultAndBack) {
    // The loop ends only because zoomIn returns its input at the top step; the loop below relies
    // on the same at the bottom.
    std::vector<int> up{defaultZoom};
    while (up.back() != zoomIn(up.back()))
        up.push_back(zoomIn(up.back()));
    EXPECT_EQ(up, (std::vector<int>{100, 110, 120, 133, 150, 170, 200, 240, 300}));
    std::vector<int> down{zoomSteps.back()};
    while (down.back() != zoomOut(down.back()))
        down.push_back(zoomOut(down.back()));
    EXPECT_EQ(down, (std::vector<int>{300, 240, 200, 170, 150, 133, 120, 110, 100, 90, 80, 67, 50, 30}));
}

TEST(ZoomLevels, AnOddValueGoesToTheNearestStep) {
    struct Case {
        int value, step;
    };
    // 142 is 9 from 133 and 8 from 150, so it goes to 150. For the extreme ints, a distance
    // computed in int would overflow.
    const Case cases[] = {
        {100, 100},
        {104, 100},
        {106, 110},
        {105, 100}, // a tie goes to the smaller
        {135, 133},
        {142, 150},
        {1, 30},
        {-40, 30},
        {1000, 300},
        {std::numeric_limits<int>::min(), 30},
        {std::numeric_limits<int>::max(), 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestZoomStep(c.value), c.step) << c.value;
}

TEST(ZoomLevels, TheKeptLevelIsReadAsAStep) {
    halvio::testing::MemoryDefaults defaults;
    EXPECT_EQ(keptZoom(&defaults), 100) << "nothing kept";
    EXPECT_EQ(keptZoom(nullptr), 100) << "no store";
    keepZoom(&defaults, 133);
    EXPECT_EQ(defaults.integer("web.zoom"), 133);
    EXPECT_EQ(keptZoom(&defaults), 133);
    // Rounding happens on reading too, so a stored value that is no step still comes back as one.
    defaults.setInteger("web.zoom", 118);
    EXPECT_EQ(keptZoom(&defaults), 120);
    // Too big for a 32-bit int: cut down to one it would be 0 and read as 30, so it must be
    // limited before narrowing.
    defaults.setInteger("web.zoom", std::int64_t{1} << 40);
    EXPECT_EQ(keptZoom(&defaults), 300);
    defaults.setBytes("web.zoom", "120");
    EXPECT_EQ(keptZoom(&defaults), 100) << "another type reads as missing";
    keepZoom(nullptr, 120); // nowhere to keep it: nothing happens
}

TEST(ZoomLevels, TheLevelIsShownWithANoBreakSpaceBeforeTheSign) {
    EXPECT_EQ(zoomText(120), "120\u00a0%");
    EXPECT_EQ(zoomText(30), "30\u00a0%");
}

} // namespace
