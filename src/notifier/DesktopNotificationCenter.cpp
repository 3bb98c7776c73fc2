/*
 * Gives way to the main queue first in each call, then reads the desktop's setting or works on the
 * store. The agent is told only after the store has reported a change, so that it finds the new
 * contents when it looks. The coroutines use this object after they resume, so it must outlive a
 * call still under way.
 */
#include "notifier/DesktopNotificationCenter.h"

#include "async/Callback.h"
#include "notifier/NotificationPreferences.h"
#include "notifier/NotifierBuildSettings.h"
#include "platform/BuildSettings.h"

namespace halvio::notifier {

DesktopNotificationCenter::DesktopNotificationCenter(async::MainQueue& queue, const async::Clock& clock)
    : DesktopNotificationCenter(queue, clock, NotificationStore::defaultPath(),
                                std::string(build::notifier::installedAgentPath)) {}

DesktopNotificationCenter::DesktopNotificationCenter(async::MainQueue& queue, const async::Clock& clock,
                                                     std::string storePath, std::string agentPath)
    : queue_(queue), clock_(clock), store_(std::move(storePath)), agent_(std::move(agentPath)) {}

async::Task<void> DesktopNotificationCenter::answerLater() {
    // Captures nothing but a plain pointer: g++ 12 destroys the captures of a lambda inside a
    // co_await expression twice, which does a pointer no harm.
    co_await async::awaitCompletion(
        [queue = &queue_](std::function<void()> resume) { queue->post(std::move(resume)); });
}

AuthorizationStatus DesktopNotificationCenter::status() const {
    return desktopAllowsNotifications(build::applicationId) ? AuthorizationStatus::Authorized
                                                            : AuthorizationStatus::Denied;
}

async::Task<AuthorizationStatus> DesktopNotificationCenter::authorizationStatus() {
    co_await answerLater();
    co_return status();
}

async::Task<bool> DesktopNotificationCenter::requestAuthorization() {
    // Nothing to ask: the answer is what the desktop's settings say.
    co_await answerLater();
    co_return status() == AuthorizationStatus::Authorized;
}

async::Task<std::vector<NotificationRequest>> DesktopNotificationCenter::pendingRequests() {
    co_await answerLater();
    std::vector<NotificationRequest> requests;
    for (auto& stored : store_.pending())
        requests.push_back(std::move(stored.request));
    co_return requests;
}

// Taken by value, so the request lives in the coroutine's frame across the wait; a reference to
// the caller's object could dangle by then.
async::Task<bool> DesktopNotificationCenter::add(NotificationRequest request) {
    co_await answerLater();
    const bool added = store_.add(request, clock_.now());
    if (added)
        agent_.storeChanged(true);
    co_return added;
}

async::Task<void> DesktopNotificationCenter::removePending(std::vector<std::string> identifiers) {
    co_await answerLater();
    // A stopped agent stays stopped, as a removal gives it nothing new to deliver.
    if (store_.remove(identifiers))
        agent_.storeChanged(false);
}

} // namespace halvio::notifier
