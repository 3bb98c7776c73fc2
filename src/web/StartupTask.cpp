#include "web/StartupTask.h"

#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"

namespace halvio::web {

async::Task<void> runStartupTask(std::shared_ptr<NotificationCenter> center) {
    if (co_await center->authorizationStatus() == AuthorizationStatus::NotDetermined)
        co_await center->requestAuthorization();
    if (co_await async::isCancelled())
        co_return;
    co_await MorningSummary::shared().refresh();
    if (co_await async::isCancelled())
        co_return;
    co_await Reminders::shared().refresh();
}

} // namespace halvio::web
