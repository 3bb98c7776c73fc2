/*
 * Ties a web view, its coordinator and an offline card together through one state object. The
 * coordinator and the card's button report to the state, and its changes run redraw, which shows
 * or hides the card and hands the reload token to the view. Loading starts only once the load
 * handlers are connected.
 */
#include "web/gtk/WebAppScreen.h"

#include "session/Session.h"
#include "web/WebCommands.h"
#include "web/ZoomLevels.h"
#include "widgets/gtk/Styles.h"

#include <utility>

namespace halvio::web::gtk {

// A prestarted view must go with its own configuration, so prestarted_ is declared, and thus
// initialised, before configuration_ reads it.
WebAppScreen::WebAppScreen(Url url, const Platform& platform, Coordinator::Options options)
    : state_(url, platform), prestarted_(PrestartedView::take()),
      configuration_(prestarted_ ? prestarted_->configuration() : std::make_shared<WebViewConfiguration>()) {
    widgets::gtk::installStyles();
    add_css_class("page-background");

    coordinator_ = Coordinator::make(
        {url, Session::shared().weak_from_this(), [this](bool offline) { state_.setOffline(offline); }},
        configuration_, platform, std::move(options));
    webView_ = std::make_shared<WebView>(prestarted_ ? prestarted_->view() : configuration_->makeView(), url);
    // Before the coordinator's handlers, which end a failed load's signal.
    g_signal_connect(webView_->view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_COMMITTED)
                             static_cast<WebAppScreen*>(self)->firstShown_.reach();
                     }),
                     this);
    g_signal_connect(webView_->view(), "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer self) {
                         static_cast<WebAppScreen*>(self)->firstShown_.reach();
                         // FALSE lets the signal go on to the coordinator's handlers.
                         return FALSE;
                     }),
                     this);
    // Viewer windows can keep the coordinator alive past this screen, so it holds the view weakly
    // and reloads nothing once that is gone.
    coordinator_->attachMainView(webView_->view(), [view = std::weak_ptr<WebView>(webView_)] {
        if (auto shown = view.lock())
            shown->reload();
    });
    // At the kept level before the page loads.
    page_ = Gtk::make_managed<PageArea>(webView_->view(), keptZoom(platform.defaults.get()),
                                        platform.defaults, platform.queue);
    set_child(*page_);
    auto& commands = WebCommands::shared();
    commands.webView = webView_;
    commands.pageReady = false;
    webView_->loadAddress();

    add_overlay(card_);
    card_.set_visible(false);
    card_.signalTryAgain().connect([this] { state_.tryAgain(); });

    state_.onChange().connect([this] { redraw(); });
    signal_map().connect([this] {
        // Mapping happens again whenever the widget is shown again; only the first counts.
        if (!std::exchange(appeared_, true))
            state_.appeared();
    });
}

WebAppScreen::~WebAppScreen() {
    // The load handlers hold a bare pointer to this screen, which the view can outlive.
    g_signal_handlers_disconnect_by_data(webView_->view(), this);
    coordinator_->detachMainView();
}

void WebAppScreen::redraw() {
    // Read before the change, so focus moves only when the card comes or goes: a second redraw
    // while offline leaves it alone.
    const bool cardShown = card_.get_visible();
    card_.set_visible(state_.offline());
    // "Try again" is one key away while the card shows; the page has the keys back when it goes.
    if (state_.offline() && !cardShown)
        card_.tryAgainButton().grab_focus();
    else if (!state_.offline() && cardShown)
        gtk_widget_grab_focus(webView_->widget());
    webView_->update(state_.reloadToken());
}

} // namespace halvio::web::gtk
