#pragma once

#include <chrono>

namespace date {
class time_zone;
}

namespace halvio::async {

// Wall-clock time and the time zone that calendars use, so that tests can pin both.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    virtual const date::time_zone& zone() const = 0;
};

} // namespace halvio::async
