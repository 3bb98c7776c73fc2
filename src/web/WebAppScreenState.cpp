/*
 * Holds what the web app screen shows and tells listeners when it changes. A return after a long
 * absence and "Try again" both raise the same reload counter, which the view compares with the
 * last one it acted on.
 */
#include "web/WebAppScreenState.h"

#include "web/StartupTask.h"

namespace halvio::web {

WebAppScreenState::WebAppScreenState(Url url, const Platform& platform)
    : url_(std::move(url)), platform_(platform) {
    if (platform_.applicationActivity) {
        resignedActive_ = platform_.applicationActivity->resignedActive().connect(
            [this] { absence_.resigned(platform_.clock->now()); });
        becameActive_ = platform_.applicationActivity->becameActive().connect([this] {
            if (absence_.becameActive(platform_.clock->now()))
                reload();
        });
    }
}

WebAppScreenState::~WebAppScreenState() {
    // Both handlers capture this, so they are disconnected before the members they use are
    // destroyed.
    becameActive_.disconnect();
    resignedActive_.disconnect();
    startup_.cancel();
}

void WebAppScreenState::setOffline(bool offline) {
    if (offline_ == offline)
        return;
    offline_ = offline;
    changed_.emit();
}

void WebAppScreenState::reload() {
    ++reloadToken_;
    changed_.emit();
}

void WebAppScreenState::tryAgain() {
    setOffline(false);
    reload();
}

void WebAppScreenState::appeared() {
    // Appearing again cancels the earlier run before another starts.
    startup_.cancel();
    startup_ = async::spawn(*platform_.queue, runStartupTask(platform_.notifications));
}

} // namespace halvio::web
