#pragma once

#include <chrono>
#include <string>

namespace halvio::bench {

// A reminders reply of `count` items as the service sends it, in time order from a day before
// `now` to thirteen days after it (the feed's fourteen days, today's earlier items included).
std::string remindersReply(int count, std::chrono::system_clock::time_point now);

// A morning reply for the feed's three days from `now`'s date on.
std::string morningReply(std::chrono::system_clock::time_point now);

} // namespace halvio::bench
