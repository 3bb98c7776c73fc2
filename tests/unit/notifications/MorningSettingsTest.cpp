/*
 * Checks how a picked wall time becomes an instant in a time zone, and how hours are shown and
 * read back on twelve-hour and twenty-four-hour clocks. Both tests run through tables of cases,
 * with a trace naming the one that failed.
 */
#include "notifications/MorningSettings.h"

#include "notifications/HourFormat.h"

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
    // New York is five hours behind UTC in winter and four in summer. 07:15 today is 12:15 UTC,
    // although now is already 14:00. The skipped 02:30 moves to the next day, at 06:30 UTC. The
    // doubled 01:30 takes its summer-time turn at 05:30 UTC, not the one at 06:30.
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

TEST(HourFormat, EveryHourOfTheDayIsShownOnceAndReadBackOnBothClocks) {
    using namespace halvio::notifications;
    struct Case {
        int hour;
        ShownHour twelve;
    };
    // The flag marks the afternoon. Midnight and noon are both shown as 12, so the flag alone
    // tells hour 0 from hour 12.
    const Case cases[] = {{0, {12, false}}, {1, {1, false}}, {11, {11, false}},
                          {12, {12, true}}, {13, {1, true}}, {23, {11, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(shownHour(c.hour, HourFormat::Twelve), c.twelve);
        EXPECT_EQ(shownHour(c.hour, HourFormat::TwentyFour), (ShownHour{c.hour, false}));
    }
    for (const auto format : {HourFormat::Twelve, HourFormat::TwentyFour}) {
        for (int hour = 0; hour < 24; ++hour)
            EXPECT_EQ(hourOfDay(shownHour(hour, format), format), hour);
    }
    EXPECT_EQ(hourFormatNamed("12h"), HourFormat::Twelve);
    // Anything but the exact "12h" falls back to twenty-four hours, even an empty name or other
    // capitals.
    for (const char* other : {"24h", "", "12H", "am/pm"})
        EXPECT_EQ(hourFormatNamed(other), HourFormat::TwentyFour) << other;
}
