/*
 * Checks which instant stands for a stored hour and minute when a time picker has to show it. The
 * result is today's occurrence even if it has already passed, and it moves to tomorrow only when
 * today lacks that wall time.
 */
#include "notifications/MorningSettings.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::calendar::Instant;

namespace {

Instant utc(int y, unsigned m, unsigned d, int h, int min) {
    return date::sys_days{date::year{y} / date::month{m} / date::day{d}} + std::chrono::hours{h} +
           std::chrono::minutes{min};
}

TEST(MorningSettings, PickedTimeKeepsTheWallTimeEvenOnADayAClockChangeSkipsIt) {
    const auto& newYork = *date::locate_zone("America/New_York");
    struct Case {
        const char* what;
        Instant now;
        int hour, minute;
        Instant expected;
    };
    // All three run after the chosen time: 14:00 UTC is 09:00 EST, or 10:00 EDT on 8 March. That
    // day has no 02:30, so the answer is 02:30 EDT on the 9th, 06:30 UTC.
    const Case cases[] = {
        {"an ordinary day: today", utc(2026, 3, 2, 14, 0), 7, 15, utc(2026, 3, 2, 12, 15)},
        {"02:30 skipped today: tomorrow's", utc(2026, 3, 8, 14, 0), 2, 30, utc(2026, 3, 9, 6, 30)},
        {"01:30 twice today: the first", utc(2026, 11, 1, 14, 0), 1, 30, utc(2026, 11, 1, 5, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(halvio::notifications::pickedTime(c.hour, c.minute, c.now, newYork), c.expected);
    }
}

} // namespace
