#pragma once

#include "async/Spawn.h"
#include "platform/Platform.h"
#include "platform/Url.h"
#include "web/ReturnAfterAbsence.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>

namespace halvio::web {

// The state of the screen that shows the business web app: its address, the offline card, the
// reload counter the web view follows, and the reload after a long absence. A new address makes
// a new screen, so all of it starts over.
class WebAppScreenState {
public:
    WebAppScreenState(Url url, const Platform& platform);
    ~WebAppScreenState();
    WebAppScreenState(const WebAppScreenState&) = delete;
    WebAppScreenState& operator=(const WebAppScreenState&) = delete;

    const Url& url() const { return url_; }
    bool offline() const { return offline_; }
    void setOffline(bool offline);
    int reloadToken() const { return reloadToken_; }
    const ReturnAfterAbsence& absence() const { return absence_; }

    // "Try again": hides the card at once, then reloads.
    void tryAgain();
    // The screen came on screen: starts its start-up task, cancelled if the screen goes first.
    void appeared();

    // Emitted after `offline` or `reloadToken` changed.
    sigc::signal<void()>& onChange() { return changed_; }

private:
    void reload();

    Url url_;
    Platform platform_;
    bool offline_ = false;
    int reloadToken_ = 0;
    ReturnAfterAbsence absence_;
    async::TaskHandle startup_;
    sigc::connection becameActive_;
    sigc::connection resignedActive_;
    sigc::signal<void()> changed_;
};

} // namespace halvio::web
