#pragma once

#include "notifications/Calendar.h"

#include <chrono>

namespace halvio::notifications {

// The instant to store for a time picked in the settings. Only its wall-clock hour and minute
// count, so a day on which a clock change skips that time must not be used: today's, or else
// tomorrow's (clock changes are never a day apart).
inline std::chrono::system_clock::time_point
pickedTime(int hour, int minute, std::chrono::system_clock::time_point now, const date::time_zone& zone) {
    const auto today = calendar::dayOf(now, zone);
    for (const auto day : {today, today + date::days{1}}) {
        const auto instant =
            calendar::wallTime(day, std::chrono::hours{hour}, std::chrono::minutes{minute}, zone);
        if (calendar::hourAndMinute(instant, zone) == std::pair{hour, minute})
            return instant;
    }
    return calendar::wallTime(today, std::chrono::hours{hour}, std::chrono::minutes{minute}, zone);
}

} // namespace halvio::notifications
