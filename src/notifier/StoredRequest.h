#pragma once

#include "platform/NotificationRequest.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace halvio::notifier {

// A pending request as the store keeps it.
struct StoredRequest {
    // Changes with every add, so that a version names exactly what was read.
    std::int64_t version = 0;
    NotificationRequest request;
    // Time-interval triggers only: the instant, fixed when the request was added.
    std::optional<std::chrono::system_clock::time_point> firesAt;

    friend bool operator==(const StoredRequest&, const StoredRequest&) = default;
};

} // namespace halvio::notifier
