/*
 * Turns stored requests into instants, splits them at `now` into those to deliver and the nearest
 * one ahead, and works out how long to sleep. Nothing is kept between calls, so calendar triggers
 * are resolved afresh in the zone passed in. An instant equal to `now` counts as due, and
 * `sleepBefore` likewise answers zero for it.
 */
#include "notifier/DeliveryPlan.h"

#include <algorithm>
#include <date/tz.h>

namespace halvio::notifier {

namespace {

std::optional<TimePoint> wallTimeInstant(const CalendarTrigger& trigger, const date::time_zone& zone) {
    // Checked before the casts below: date keeps a month or day in one byte, so a month of 257
    // could otherwise come out as January.
    if (trigger.year < 1 || trigger.year > 9999 || trigger.month < 1 || trigger.month > 12 ||
        trigger.day < 1 || trigger.day > 31 || trigger.hour < 0 || trigger.hour > 23 || trigger.minute < 0 ||
        trigger.minute > 59)
        return std::nullopt;
    const date::year_month_day day{date::year{trigger.year},
                                   date::month{static_cast<unsigned>(trigger.month)},
                                   date::day{static_cast<unsigned>(trigger.day)}};
    if (!day.ok())
        return std::nullopt;
    const date::local_seconds wallTime =
        date::local_days{day} + std::chrono::hours{trigger.hour} + std::chrono::minutes{trigger.minute};
    // The clock counts nanoseconds (1677 to 2262): a wall time beyond them is kept at their end.
    const auto instant = zone.to_sys(wallTime, date::choose::earliest);
    // Rounded inwards to whole seconds, so that converting either end back to the clock's finer
    // unit cannot overflow.
    const auto lowest = std::chrono::ceil<std::chrono::seconds>(TimePoint::min());
    const auto highest = std::chrono::floor<std::chrono::seconds>(TimePoint::max());
    return TimePoint{std::clamp(instant, lowest, highest)};
}

} // namespace

std::optional<TimePoint> fireInstant(const StoredRequest& stored, const date::time_zone& zone) {
    if (const auto* calendar = std::get_if<CalendarTrigger>(&stored.request.trigger))
        return wallTimeInstant(*calendar, zone);
    return stored.firesAt;
}

DeliveryPlan planDeliveries(std::vector<StoredRequest> pending, TimePoint now, const date::time_zone& zone) {
    std::vector<std::pair<TimePoint, StoredRequest>> due;
    DeliveryPlan plan;
    for (auto& stored : pending) {
        const auto instant = fireInstant(stored, zone);
        // A request without an instant is neither delivered nor waited for.
        if (!instant)
            continue;
        // With `now` at 10:00 and instants 09:00, 11:00, 08:00 and 12:00, `due` ends as 08:00,
        // 09:00 and `next` as 11:00.
        if (*instant <= now)
            due.emplace_back(*instant, std::move(stored));
        else if (!plan.next || *instant < *plan.next)
            plan.next = *instant;
    }
    // Stable, so requests with the same instant keep their order from `pending`.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : due)
        plan.due.push_back(std::move(entry.second));
    return plan;
}

std::chrono::milliseconds sleepBefore(std::optional<TimePoint> next, TimePoint now,
                                      std::chrono::milliseconds longest) {
    if (!next)
        return longest;
    if (*next <= now)
        return std::chrono::milliseconds::zero();
    // Rounded up: waking a moment early would only find nothing due and sleep again.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    // With 1.2 ms remaining this gives 2 ms, unless `longest` is shorter.
    return std::min(remaining, longest);
}

} // namespace halvio::notifier
