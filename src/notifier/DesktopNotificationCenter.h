#pragma once

#include "async/Clock.h"
#include "async/MainQueue.h"
#include "notifier/AgentLink.h"
#include "notifier/NotificationStore.h"
#include "platform/NotificationCenter.h"

namespace halvio::notifier {

// The notification centre of the Linux desktop, as the program sees it: requests are kept in the
// store shared with the agent (halvio-notifier), which delivers them at their time, also while the
// program is closed. The desktop has no permission prompt: notifications count as authorised
// unless the desktop has them switched off for the program. Answers come on a later turn of the
// queue, never inside the call.
class DesktopNotificationCenter final : public NotificationCenter {
public:
    // The store in the user's data folder and the installed agent.
    DesktopNotificationCenter(async::MainQueue& queue, const async::Clock& clock);
    // `agentPath`: started when the agent is not running and the bus cannot start it; empty: the
    // bus only.
    DesktopNotificationCenter(async::MainQueue& queue, const async::Clock& clock, std::string storePath,
                              std::string agentPath);

    async::Task<AuthorizationStatus> authorizationStatus() override;
    async::Task<bool> requestAuthorization() override;
    async::Task<std::vector<NotificationRequest>> pendingRequests() override;
    async::Task<bool> add(NotificationRequest request) override;
    async::Task<void> removePending(std::vector<std::string> identifiers) override;

private:
    async::Task<void> answerLater();
    AuthorizationStatus status() const;

    async::MainQueue& queue_;
    const async::Clock& clock_;
    NotificationStore store_;
    AgentLink agent_;
};

} // namespace halvio::notifier
