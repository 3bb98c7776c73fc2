#include "web/gtk/WebAppScreen.h"

#include "session/Session.h"
#include "web/WebCommands.h"
#include "widgets/gtk/Styles.h"

namespace halvio::web::gtk {

WebAppScreen::WebAppScreen(Url url, const Platform& platform, Coordinator::Options options)
    : state_(url, platform), configuration_(std::make_shared<WebViewConfiguration>()) {
    widgets::gtk::installStyles();
    add_css_class("page-background");

    coordinator_ = Coordinator::make(
        {url, Session::shared().weak_from_this(), [this](bool offline) { state_.setOffline(offline); }},
        configuration_, platform, std::move(options));
    webView_ = std::make_shared<WebView>(configuration_->makeView(), url);
    coordinator_->attachMainView(webView_->view(), [view = std::weak_ptr<WebView>(webView_)] {
        if (auto shown = view.lock())
            shown->reload();
    });
    auto& commands = WebCommands::shared();
    commands.webView = webView_;
    commands.pageReady = false;
    webView_->loadAddress();

    auto* view = webView_->widget();
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    gtk_overlay_set_child(gobj(), view);
    add_overlay(card_);
    card_.set_visible(false);
    card_.signalTryAgain().connect([this] { state_.tryAgain(); });

    state_.onChange().connect([this] { redraw(); });
    signal_map().connect([this] {
        if (!std::exchange(appeared_, true))
            state_.appeared();
    });
}

WebAppScreen::~WebAppScreen() {
    coordinator_->detachMainView();
}

void WebAppScreen::redraw() {
    card_.set_visible(state_.offline());
    webView_->update(state_.reloadToken());
}

} // namespace halvio::web::gtk
