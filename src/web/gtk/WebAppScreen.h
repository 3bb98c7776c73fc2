#pragma once

#include "async/Milestone.h"
#include "platform/Platform.h"
#include "platform/Url.h"
#include "web/WebAppScreenState.h"
#include "web/gtk/Coordinator.h"
#include "web/gtk/OfflineCard.h"
#include "web/gtk/PageArea.h"
#include "web/gtk/PrestartedView.h"
#include "web/gtk/WebView.h"
#include "web/gtk/WebViewConfiguration.h"

#include <functional>
#include <gtkmm/overlay.h>
#include <memory>

namespace halvio::web::gtk {

// The window's content while signed in: the business web app filling it, on the page colour,
// with its find bar and zoom, and over it, while the business cannot be reached, the offline
// card. A new address makes a new screen; its zoom level is kept for the next one.
class WebAppScreen : public Gtk::Overlay {
public:
    WebAppScreen(Url url, const Platform& platform, Coordinator::Options options = {});
    ~WebAppScreen() override;

    WebAppScreenState& state() { return state_; }
    WebView& webView() { return *webView_; }
    Coordinator& coordinator() { return *coordinator_; }
    OfflineCard& offlineCard() { return card_; }
    // The view with its find bar and zoom.
    PageArea& pageArea() { return *page_; }
    // Once, when the page first commits or its first load fails; at once if it has.
    void whenFirstShown(std::function<void()> then) { firstShown_.whenReached(std::move(then)); }

private:
    void redraw();

    WebAppScreenState state_;
    // The view whose web process started with the program, when there was one.
    std::unique_ptr<PrestartedView> prestarted_;
    std::shared_ptr<WebViewConfiguration> configuration_;
    std::shared_ptr<Coordinator> coordinator_;
    std::shared_ptr<WebView> webView_;
    PageArea* page_ = nullptr;
    OfflineCard card_;
    bool appeared_ = false;
    async::Milestone firstShown_;
};

} // namespace halvio::web::gtk
