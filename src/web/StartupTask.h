#pragma once

#include "async/Task.h"
#include "platform/NotificationCenter.h"

#include <memory>

namespace halvio::web {

// Runs each time the web app screen comes on screen: asks for notification permission when the
// user has not decided yet, then brings the morning summary and the reminders up to date.
async::Task<void> runStartupTask(std::shared_ptr<NotificationCenter> center);

} // namespace halvio::web
