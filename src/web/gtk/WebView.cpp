#include "web/gtk/WebView.h"

#include <string>

namespace halvio::web::gtk {

WebView::WebView(WebKitWebView* view, Url url)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(view))), url_(std::move(url)) {
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_COMMITTED)
                             static_cast<WebView*>(self)->committed_ = true;
                     }),
                     this);
}

WebView::~WebView() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

void WebView::loadAddress() {
    webkit_web_view_load_uri(view_, std::string(url_.text()).c_str());
}

void WebView::update(int reloadToken) {
    switch (counter_.update(reloadToken, committed_)) {
    case ReloadStep::Nothing:
        break;
    case ReloadStep::LoadAddress:
        loadAddress();
        break;
    case ReloadStep::Reload:
        webkit_web_view_reload(view_);
        break;
    }
}

void WebView::evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void WebView::reload() {
    // The engine reloads a view that never showed a page as about:blank, which would pass for the
    // business loading: without a page, the business address is loaded anew.
    if (committed_)
        webkit_web_view_reload(view_);
    else
        loadAddress();
}

} // namespace halvio::web::gtk
