#include "notifications/Reminders.h"

#include "notifications/Notifications.h"
#include "platform/SharedInstance.h"

namespace halvio {

Reminders& Reminders::shared() {
    static SharedInstance<Reminders> instance;
    return instance.get(
        [](const Platform& platform) { return std::make_shared<Reminders>(Token{}, platform); });
}

Reminders::Reminders(Token, const Platform& platform)
    : defaults_(platform.defaults), center_(platform.notifications) {}

async::Task<void> Reminders::cancelAll() {
    return Notifications::cancelPending(center_, std::string(Notifications::reminderPrefix));
}

} // namespace halvio
