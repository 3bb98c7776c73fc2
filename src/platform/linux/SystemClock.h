#pragma once

#include "async/Clock.h"

namespace halvio {

// The computer's clock and time zone. The zone is looked up on every call, so that a change of
// the system's zone while the program runs is followed.
class SystemClock final : public async::Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    const date::time_zone& zone() const override;
};

} // namespace halvio
