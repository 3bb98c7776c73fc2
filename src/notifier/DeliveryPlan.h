#pragma once

#include "notifier/StoredRequest.h"

#include <chrono>
#include <optional>
#include <vector>

namespace date {
class time_zone;
}

namespace halvio::notifier {

using TimePoint = std::chrono::system_clock::time_point;

// When a stored request fires. A calendar trigger is a wall time in `zone`, the zone of the
// moment of asking: a wall time skipped by a clock change fires at the first instant after the
// gap, a repeated one at its first occurrence. None for a wall time that never exists (31 April).
std::optional<TimePoint> fireInstant(const StoredRequest& stored, const date::time_zone& zone);

// What the agent does at `now`: the requests that are due, in the order to deliver them (earliest
// first), and the next fire instant still ahead.
struct DeliveryPlan {
    std::vector<StoredRequest> due;
    std::optional<TimePoint> next;
};

DeliveryPlan planDeliveries(std::vector<StoredRequest> pending, TimePoint now, const date::time_zone& zone);

// How long to sleep before looking again: until `next`, but never longer than `longest`, so that
// changes of the clock and of the zone are noticed.
std::chrono::milliseconds sleepBefore(std::optional<TimePoint> next, TimePoint now,
                                      std::chrono::milliseconds longest);

} // namespace halvio::notifier
