/*
 * Plays a notification service from memory. Each operation logs its call, waits for a later turn
 * of the queue, and only then reads or changes the stored state, so whatever a test or another
 * caller alters during the wait shows in the answer. Both add and seed go through one
 * replace-or-append step, which keeps a single pending request per identifier.
 */
#include "platform/testing/FakeNotificationCenter.h"

#include "async/Callback.h"

#include <algorithm>

namespace halvio::testing {

namespace {
// Posts the coroutine's own resumption; the queue is held by reference and must outlive the wait.
async::Task<void> nextTurn(async::MainQueue& queue) {
    co_await async::awaitCompletion(
        [&queue](std::function<void()> resume) { queue.post(std::move(resume)); });
}
} // namespace

async::Task<void> FakeNotificationCenter::answerLater() {
    return nextTurn(queue_);
}

async::Task<AuthorizationStatus> FakeNotificationCenter::authorizationStatus() {
    calls_.emplace_back("status");
    co_await answerLater();
    co_return status_;
}

async::Task<bool> FakeNotificationCenter::requestAuthorization() {
    calls_.emplace_back("request");
    co_await answerLater();
    // Only an undecided status is settled here. Once Denied, asking again returns false even if
    // grantOnRequest_ is true.
    if (status_ == AuthorizationStatus::NotDetermined)
        status_ = grantOnRequest_ ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
    co_return status_ == AuthorizationStatus::Authorized;
}

async::Task<std::vector<NotificationRequest>> FakeNotificationCenter::pendingRequests() {
    calls_.emplace_back("pending");
    co_await answerLater();
    co_return pending_;
}

async::Task<bool> FakeNotificationCenter::add(NotificationRequest request) {
    calls_.push_back("add " + request.identifier);
    co_await answerLater();
    // A failed add leaves an older request with the same identifier in place.
    if (failAllAdds_ || failingAdds_.count(request.identifier))
        co_return false;
    seed(std::move(request));
    co_return true;
}

async::Task<void> FakeNotificationCenter::removePending(std::vector<std::string> identifiers) {
    std::string call = "remove [";
    // No comma goes before the first name: a and b give "remove [a,b]", an empty list gives
    // "remove []".
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        call += (i ? "," : "") + identifiers[i];
    calls_.push_back(call + "]");
    co_await answerLater();
    std::erase_if(pending_, [&](const NotificationRequest& request) {
        return std::find(identifiers.begin(), identifiers.end(), request.identifier) != identifiers.end();
    });
}

std::vector<std::string> FakeNotificationCenter::pendingIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const auto& request : pending_)
        identifiers.push_back(request.identifier);
    return identifiers;
}

void FakeNotificationCenter::seed(NotificationRequest request) {
    auto same = std::find_if(pending_.begin(), pending_.end(), [&](const NotificationRequest& r) {
        return r.identifier == request.identifier;
    });
    // A replacement keeps its position: seeding a, b, then a again leaves the order a, b.
    if (same != pending_.end())
        *same = std::move(request);
    else
        pending_.push_back(std::move(request));
}

} // namespace halvio::testing
