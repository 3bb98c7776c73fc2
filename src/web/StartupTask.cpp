#include "web/StartupTask.h"

#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"

namespace halvio::web {

// Each awaited answer goes into a local before it is tested: g++ 12 miscompiles some co_await
// expressions written inside an `if` condition (the coroutine traps when it is resumed).
async::Task<void> runStartupTask(std::shared_ptr<NotificationCenter> center) {
    const auto status = co_await center->authorizationStatus();
    // A screen gone by now asks the user nothing.
    bool cancelled = co_await async::isCancelled();
    if (cancelled)
        co_return;
    if (status == AuthorizationStatus::NotDetermined)
        co_await center->requestAuthorization();
    cancelled = co_await async::isCancelled();
    if (cancelled)
        co_return;
    co_await MorningSummary::shared().refresh();
    cancelled = co_await async::isCancelled();
    if (cancelled)
        co_return;
    co_await Reminders::shared().refresh();
}

} // namespace halvio::web
