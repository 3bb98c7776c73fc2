#include "web/ScrollSteps.h"

#include <cmath>

namespace halvio::web {

int ScrollSteps::add(double delta) {
    if (!std::isfinite(delta))
        return 0;
    if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0))
        pending_ = 0;
    pending_ += delta;
    // Far more than any gesture gives; it only keeps a wild value from overflowing the count.
    if (std::fabs(pending_) > 100)
        pending_ = std::copysign(100.0, pending_);
    // Deltas of a tenth add up to a hair under 1: that is a whole step too.
    const double whole = std::trunc(pending_ + std::copysign(1e-6, pending_));
    pending_ -= whole;
    return static_cast<int>(whole);
}

} // namespace halvio::web
