#pragma once

#include "async/Task.h"
#include "platform/NotificationRequest.h"

namespace halvio::notifier {

// Shows a notification now.
class NotificationSender {
public:
    virtual ~NotificationSender() = default;
    // False when the desktop's notification service did not take it.
    virtual async::Task<bool> send(NotificationContent content) = 0;
};

} // namespace halvio::notifier
