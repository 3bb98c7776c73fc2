#pragma once

#include <webkit/webkit.h>

namespace halvio::web::gtk {

// What the main web view and its viewer windows share: settings (user agent, full screen),
// website policies (audible autoplay) and the user content manager that carries the page's
// message handler. Views made from one configuration use the engine's default network session
// and check spelling in the user's languages; where drawing is software-only they draw without GPU
// compositing.
class WebViewConfiguration {
public:
    static constexpr const char* messageHandlerName = "halvioApp";

    WebViewConfiguration();
    ~WebViewConfiguration();
    WebViewConfiguration(const WebViewConfiguration&) = delete;
    WebViewConfiguration& operator=(const WebViewConfiguration&) = delete;

    // A new view of this configuration; `related`, when given, is the view whose page opened it.
    WebKitWebView* makeView(WebKitWebView* related = nullptr) const;

    // Spelling loads its dictionaries (tens of milliseconds) once the first page is shown, so that
    // they never hold up that page's request. Later calls do nothing.
    void pageShown();

    WebKitUserContentManager* contentManager() const { return contentManager_; }
    WebKitSettings* settings() const { return settings_; }

private:
    WebKitSettings* settings_;
    WebKitWebsitePolicies* policies_;
    WebKitUserContentManager* contentManager_;
    bool spellingOn_ = false;
};

} // namespace halvio::web::gtk
