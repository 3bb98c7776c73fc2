#pragma once

#include "platform/NotificationRequest.h"

#include <chrono>
#include <date/tz.h>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::calendar {

using Instant = std::chrono::sys_seconds;

// The calendar day (in `zone`) that contains `instant`.
date::local_days dayOf(std::chrono::system_clock::time_point instant, const date::time_zone& zone);

// "yyyy-MM-dd" of a calendar day.
std::string dateKey(date::local_days day);

// The instant of a wall time on `day`, searching forward: a time skipped by a clock change gives
// the first existing instant after the gap, a time that occurs twice its first occurrence.
Instant wallTime(date::local_days day, std::chrono::hours hour, std::chrono::minutes minute,
                 const date::time_zone& zone);

// The hour and minute of `instant` on the wall clock of `zone`.
std::pair<int, int> hourAndMinute(std::chrono::system_clock::time_point instant, const date::time_zone& zone);

// Year, month, day, hour and minute of `instant` on the wall clock of `zone`.
CalendarTrigger triggerFor(Instant instant, const date::time_zone& zone);

// The zone of that name, or nothing when the time-zone database does not know it.
const date::time_zone* zoneNamed(std::string_view name);

// Reads "yyyy-MM-ddTHH:mm" exactly (no more, no less, valid ranges) as a wall time in `zone`.
// A time skipped by a clock change reads with the offset in force before it (02:30 in a one-hour
// gap is 03:30 after it); a time that occurs twice reads as its later occurrence.
std::optional<Instant> parseWallTime(std::string_view text, const date::time_zone& zone);

} // namespace halvio::calendar
