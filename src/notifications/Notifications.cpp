/*
 * Lists the pending requests, picks those whose identifier carries the given prefix and removes
 * them in a single call, leaving requests with other prefixes alone.
 */
#include "notifications/Notifications.h"

namespace halvio::Notifications {

async::Task<void> cancelPending(std::shared_ptr<NotificationCenter> center, std::string prefix) {
    const auto pending = co_await center->pendingRequests();
    std::vector<std::string> owned;
    for (const auto& request : pending)
        if (request.identifier.starts_with(prefix))
            owned.push_back(request.identifier);
    co_await center->removePending(std::move(owned));
}

} // namespace halvio::Notifications
