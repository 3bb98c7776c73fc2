/*
 * Checks how scroll deltas become whole steps: fractions are summed until they reach a step, and
 * the rest is kept for the next call. That rest lives in the ScrollSteps object, so each table row
 * starts with a new one.
 */
#include "web/ScrollSteps.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using halvio::web::ScrollSteps;

namespace {

TEST(ScrollSteps, NotchesAreStepsAndSmoothDeltasAddUpToThem) {
    struct Case {
        const char* what;
        std::vector<double> deltas;
        std::vector<int> steps;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For 0.75 three times, the sums are 0.75, 1.5 and 1.25, giving 0, 1 and 1. Ten binary tenths
    // sum to slightly under 1, so plain truncation would lose the last step.
    const Case cases[] = {
        {"a wheel's notches", {1, 1, -1}, {1, 1, -1}},
        {"a fast wheel", {3, -2}, {3, -2}},
        {"smooth quarters", {0.25, 0.25, 0.25, 0.25, 0.25}, {0, 0, 0, 1, 0}},
        {"tenths add up to one exactly",
         {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"the rest carries over", {0.75, 0.75, 0.75}, {0, 1, 1}},
        {"turning back starts anew", {0.75, -0.5, -0.5}, {0, 0, -1}},
        {"up as well", {-0.6, -0.6}, {0, -1}},
        {"no delta", {0, 0}, {0, 0}},
        {"not a number", {nan, 1}, {0, 1}},
    };
    for (const auto& c : cases) {
        ScrollSteps steps;
        std::vector<int> got;
        for (double delta : c.deltas)
            got.push_back(steps.add(delta));
        EXPECT_EQ(got, c.steps) << c.what;
    }
}

TEST(ScrollSteps, ANewGestureForgetsTheRest) {
    ScrollSteps steps;
    EXPECT_EQ(steps.add(0.9), 0);
    // Without the reset the next 0.5 would make 1.4 and give a step too early.
    steps.reset();
    EXPECT_EQ(steps.add(0.5), 0);
    EXPECT_EQ(steps.add(0.5), 1);
}

TEST(ScrollSteps, AWildDeltaGivesBoundedSteps) {
    ScrollSteps steps;
    // Converting a double beyond the range of int is undefined in C++, so the limit must apply
    // before the conversion. An infinite delta gives no step at all.
    EXPECT_EQ(steps.add(1e300), 100);
    EXPECT_EQ(steps.add(-std::numeric_limits<double>::infinity()), 0);
}

} // namespace
