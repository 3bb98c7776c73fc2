#include "web/KeepAwake.h"

#include "platform/SharedInstance.h"

namespace halvio::web {

KeepAwake& KeepAwake::shared() {
    static SharedInstance<KeepAwake> instance;
    return instance.get(
        [](const Platform& platform) { return std::make_shared<KeepAwake>(Token{}, platform); });
}

KeepAwake::KeepAwake(Token, const Platform& platform) : activities_(platform.processActivity) {}

void KeepAwake::set(bool on) {
    if (on) {
        if (activity_)
            return;
        const auto token = activities_->begin(std::string(reason));
        // A desktop that did not take the request holds nothing; a later "on" asks again.
        if (token != ProcessActivity::none)
            activity_ = token;
        return;
    }
    if (activity_)
        activities_->end(*std::exchange(activity_, std::nullopt));
}

} // namespace halvio::web
