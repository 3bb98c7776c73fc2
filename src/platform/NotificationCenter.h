#pragma once

#include "async/Task.h"
#include "platform/NotificationRequest.h"

#include <string>
#include <vector>

namespace halvio {

enum class AuthorizationStatus { NotDetermined, Denied, Authorized, Provisional };

// The desktop's scheduled-notification service: it keeps pending requests and delivers each at
// its trigger, also while the program is not running.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    virtual async::Task<AuthorizationStatus> authorizationStatus() = 0;
    // Asks for alerts, sounds and badges; true when granted. Failures answer false.
    virtual async::Task<bool> requestAuthorization() = 0;
    virtual async::Task<std::vector<NotificationRequest>> pendingRequests() = 0;
    // A request whose identifier is pending replaces it. True when added.
    virtual async::Task<bool> add(NotificationRequest request) = 0;
    // Unknown identifiers are ignored; delivered notifications are never touched.
    virtual async::Task<void> removePending(std::vector<std::string> identifiers) = 0;
};

} // namespace halvio
