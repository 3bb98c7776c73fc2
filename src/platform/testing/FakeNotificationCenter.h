#pragma once

#include "async/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <set>

namespace halvio::testing {

// In-memory notification centre. Every answer comes on a later turn of the queue, as from a
// real service, so that overlapping callers interleave as they would in the program.
class FakeNotificationCenter final : public NotificationCenter {
public:
    explicit FakeNotificationCenter(async::MainQueue& queue) : queue_(queue) {}

    async::Task<AuthorizationStatus> authorizationStatus() override;
    async::Task<bool> requestAuthorization() override;
    async::Task<std::vector<NotificationRequest>> pendingRequests() override;
    async::Task<bool> add(NotificationRequest request) override;
    async::Task<void> removePending(std::vector<std::string> identifiers) override;

    void setStatus(AuthorizationStatus status) { status_ = status; }
    // What the user answers when asked.
    void setGrantOnRequest(bool grant) { grantOnRequest_ = grant; }
    void failAddsOf(std::string identifier) { failingAdds_.insert(std::move(identifier)); }
    void failAllAdds(bool fail) { failAllAdds_ = fail; }

    const std::vector<NotificationRequest>& pending() const { return pending_; }
    std::vector<std::string> pendingIdentifiers() const;
    // Plain record of the calls, e.g. "status", "request", "pending", "add morning-2026-03-02",
    // "remove [a,b]".
    const std::vector<std::string>& calls() const { return calls_; }
    void seed(NotificationRequest request);

private:
    async::Task<void> answerLater();

    async::MainQueue& queue_;
    AuthorizationStatus status_ = AuthorizationStatus::Authorized;
    bool grantOnRequest_ = true;
    bool failAllAdds_ = false;
    std::set<std::string> failingAdds_;
    std::vector<NotificationRequest> pending_;
    std::vector<std::string> calls_;
};

} // namespace halvio::testing
