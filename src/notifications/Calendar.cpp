/*
 * Converts between instants and the wall clock of a given zone. Going to the wall clock has one
 * answer: apply the zone's offset, then split into day and time of day. The way back can have two
 * answers or none at a clock change, and the two functions that do it differ there: for a repeated
 * time, one takes the first occurrence and the other the later.
 */
#include "notifications/Calendar.h"

#include <charconv>

namespace halvio::calendar {

namespace {

// Accepts plain digits only, so a sign or a space fails. It does no bounds check: the caller must
// ensure that the text reaches offset + count.
std::optional<int> digits(std::string_view text, std::size_t offset, std::size_t count) {
    int value = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

date::local_days dayOf(std::chrono::system_clock::time_point instant, const date::time_zone& zone) {
    return date::floor<date::days>(zone.to_local(instant));
}

std::string dateKey(date::local_days day) {
    const date::year_month_day ymd{day};
    return date::format("%Y-%m-%d", ymd);
}

Instant wallTime(date::local_days day, std::chrono::hours hour, std::chrono::minutes minute,
                 const date::time_zone& zone) {
    const date::local_seconds local{day + hour + minute};
    // earliest: the first occurrence of a repeated time, and the end of the gap for a skipped one.
    return date::floor<std::chrono::seconds>(zone.to_sys(local, date::choose::earliest));
}

std::pair<int, int> hourAndMinute(std::chrono::system_clock::time_point instant,
                                  const date::time_zone& zone) {
    // Seconds are dropped, not rounded: 14:37:50 gives 14 and 37.
    const auto local = date::floor<std::chrono::minutes>(zone.to_local(instant));
    const date::hh_mm_ss clock{local - date::floor<date::days>(local)};
    return {static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count())};
}

CalendarTrigger triggerFor(Instant instant, const date::time_zone& zone) {
    const auto local = date::floor<std::chrono::minutes>(zone.to_local(instant));
    const auto day = date::floor<date::days>(local);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss clock{local - day};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count())};
}

const date::time_zone* zoneNamed(std::string_view name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        // An unknown name makes the lookup throw; callers get null instead and must check for it.
        return nullptr;
    }
}

std::optional<Instant> parseWallTime(std::string_view text, const date::time_zone& zone) {
    // yyyy-MM-ddTHH:mm
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    if (!year || !month || !day || !hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    const date::year_month_day ymd{date::year{*year}, date::month{static_cast<unsigned>(*month)},
                                   date::day{static_cast<unsigned>(*day)}};
    // Rejects days the month lacks, such as 30 February, and a month or day of 0.
    if (!ymd.ok())
        return std::nullopt;
    const date::local_seconds local{date::local_days{ymd} + std::chrono::hours{*hour} +
                                    std::chrono::minutes{*minute}};
    const auto info = zone.get_info(local);
    switch (info.result) {
    case date::local_info::unique:
        return Instant{local.time_since_epoch() - info.first.offset};
    case date::local_info::nonexistent:
        // For 02:30 in a gap from UTC+1 to UTC+2, subtracting the earlier offset gives 01:30 UTC,
        // which the clock shows as 03:30.
        return Instant{local.time_since_epoch() - info.first.offset};
    case date::local_info::ambiguous:
        // For 02:30 repeated as UTC+2 falls back to UTC+1, the second offset gives 01:30 UTC; the
        // first would give 00:30.
        return Instant{local.time_since_epoch() - info.second.offset};
    }
    return std::nullopt;
}

} // namespace halvio::calendar
