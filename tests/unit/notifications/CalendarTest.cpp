/*
 * Checks how instants turn into local dates and wall times and back, with New York's 2026 clock
 * changes as the hard cases. Expected instants are built in UTC by utc(), so they do not rest on
 * the zone arithmetic being checked. wallTime and parseWallTime settle a skipped or repeated time
 * differently, and each rule has its own expectations.
 */
#include "notifications/Calendar.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace halvio::calendar;

namespace {

const date::time_zone& newYork() {
    return *date::locate_zone("America/New_York");
}

Instant utc(int y, unsigned m, unsigned d, int h, int min) {
    return date::sys_days{date::year{y} / date::month{m} / date::day{d}} + std::chrono::hours{h} +
           std::chrono::minutes{min};
}

TEST(Calendar, DayAndDateKeyFollowTheZone) {
    const auto instant = utc(2026, 3, 2, 3, 0); // 22:00 the evening before in New York
    EXPECT_EQ(dateKey(dayOf(instant, newYork())), "2026-03-01");
    EXPECT_EQ(dateKey(dayOf(instant, *date::locate_zone("Etc/UTC"))), "2026-03-02");
    EXPECT_EQ(dateKey(date::local_days{date::year{987} / 1 / 5}), "0987-01-05");
}

TEST(Calendar, WallTimesSkippedOrRepeatedByClockChanges) {
    const auto day = [](unsigned m, unsigned d) { return date::local_days{date::year{2026} / m / d}; };
    EXPECT_EQ(wallTime(day(3, 7), 2h, 30min, newYork()), utc(2026, 3, 7, 7, 30));
    // 02:30 does not exist on 8 March, so the result is the end of the gap, 03:00 EDT or 07:00
    // UTC, not 02:30 carried forward to 03:30.
    EXPECT_EQ(wallTime(day(3, 8), 2h, 30min, newYork()), utc(2026, 3, 8, 7, 0)) << "03:00 EDT";
    EXPECT_EQ(wallTime(day(11, 1), 1h, 30min, newYork()), utc(2026, 11, 1, 5, 30)) << "first 01:30";
    EXPECT_EQ(triggerFor(utc(2026, 3, 8, 7, 0), newYork()), (halvio::CalendarTrigger{2026, 3, 8, 3, 0}));
    EXPECT_EQ(hourAndMinute(utc(2026, 11, 1, 6, 30), newYork()), std::make_pair(1, 30)) << "second 01:30";
}

TEST(Calendar, ParsesOnlyTheExactWallTimePattern) {
    const auto& zone = newYork();
    EXPECT_EQ(parseWallTime("2026-03-02T10:05", zone), utc(2026, 3, 2, 15, 5));
    for (const char* bad : {"2026-3-02T10:05", "2026-03-02T9:05", "2026-03-02T10:05:00", "2026-03-02 10:05",
                            "2026-03-02T24:00", "2026-02-30T10:00", "2026-13-01T10:00", "2026-03-02T10:5",
                            " 2026-03-02T10:05", "2026-03-02T10:05Z", "", "+026-03-02T10:05"})
        EXPECT_EQ(parseWallTime(bad, zone), std::nullopt) << bad;
    // In a gap: the offset before it; repeated: the later occurrence.
    EXPECT_EQ(parseWallTime("2026-03-08T02:30", zone), utc(2026, 3, 8, 7, 30));
    // Read as EST, five hours behind UTC, 01:30 is 06:30 UTC, an hour after the instant wallTime
    // picks for the same reading.
    EXPECT_EQ(parseWallTime("2026-11-01T01:30", zone), utc(2026, 11, 1, 6, 30));
    EXPECT_EQ(zoneNamed("Mars/Olympus"), nullptr);
}

} // namespace
