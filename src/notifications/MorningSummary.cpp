#include "notifications/MorningSummary.h"

#include "notifications/Notifications.h"
#include "platform/SharedInstance.h"

namespace halvio {

MorningSummary& MorningSummary::shared() {
    static SharedInstance<MorningSummary> instance;
    return instance.get(
        [](const Platform& platform) { return std::make_shared<MorningSummary>(Token{}, platform); });
}

MorningSummary::MorningSummary(Token, const Platform& platform)
    : defaults_(platform.defaults), center_(platform.notifications) {}

async::Task<void> MorningSummary::cancelAll() {
    return Notifications::cancelPending(center_, std::string(Notifications::morningPrefix));
}

} // namespace halvio
