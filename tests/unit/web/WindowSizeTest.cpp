/*
 * Checks that a window too big for its area is scaled down in proportion, with a lower bound on
 * the width that may break the shape.
 */
#include "web/WindowSize.h"

#include <gtest/gtest.h>

using halvio::web::fitWithin;
using halvio::web::WindowSize;

namespace {

TEST(WindowSize, AWindowShrinksToItsAreaKeepingItsShapeWhereItCan) {
    struct Case {
        const char* what;
        int width, height, areaWidth, areaHeight;
        WindowSize fitted;
    };
    // Scaled sizes round down: 900x1000 in a width of 600 gets 1000 * 600 / 900 = 666. At a height
    // of 300 the width would be 270, so it is raised to 320. That bound never widens a window or
    // exceeds the area, hence the rows that stay at 200. An area with a zero or negative side
    // changes nothing.
    const Case cases[] = {
        {"fits already", 900, 1000, 1600, 1160, {900, 1000}},
        {"exactly as big as the area", 900, 1000, 900, 1000, {900, 1000}},
        {"too tall", 900, 1000, 1920, 800, {720, 800}},
        {"too wide", 900, 1000, 600, 1200, {600, 666}},
        {"both, height the tighter", 900, 1000, 800, 500, {450, 500}},
        {"both, width the tighter", 900, 1000, 450, 900, {450, 500}},
        {"a laptop's work area", 900, 1000, 1366, 728, {655, 728}},
        {"too short for a readable width: the width stays readable", 900, 1000, 1920, 300, {320, 300}},
        {"narrower than readable: the area's width", 900, 1000, 200, 300, {200, 222}},
        {"a narrow window keeps its width", 200, 2000, 1600, 1000, {200, 1000}},
        {"no area known", 900, 1000, 0, 0, {900, 1000}},
        {"a negative area", 900, 1000, -1, 700, {900, 1000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitWithin(c.width, c.height, c.areaWidth, c.areaHeight), c.fitted) << c.what;
}

TEST(WindowSize, AShrunkWindowNeverOvershootsItsArea) {
    for (int areaWidth = 1; areaWidth <= 1000; areaWidth += 37) {
        for (int areaHeight = 1; areaHeight <= 1100; areaHeight += 41) {
            const auto fitted = fitWithin(900, 1000, areaWidth, areaHeight);
            EXPECT_LE(fitted.width, areaWidth) << areaWidth << "x" << areaHeight;
            EXPECT_LE(fitted.height, areaHeight) << areaWidth << "x" << areaHeight;
            EXPECT_GE(fitted.height, 1);
        }
    }
}

} // namespace
