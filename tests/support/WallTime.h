#pragma once

#include <date/tz.h>

namespace halvio::testing {

// A wall-clock time, for tests that pin the clock in a zone.
inline date::local_seconds wallTime(int year, unsigned month, unsigned day, int hour, int minute) {
    return date::local_days{date::year{year} / date::month{month} / date::day{day}} +
           std::chrono::hours{hour} + std::chrono::minutes{minute};
}

} // namespace halvio::testing
