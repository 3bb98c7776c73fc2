#pragma once

#include "web/gtk/SpellingOnFocus.h"

#include <memory>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// What the main web view and its viewer windows share: settings (user agent, full screen),
// website policies (audible autoplay) and the user content manager that carries the page's
// message handler. Views made from one configuration use the engine's default network session
// and check spelling in the user's languages once a page first focuses a field; where drawing is
// software-only they draw without GPU compositing.
class WebViewConfiguration {
public:
    static constexpr const char* messageHandlerName = "halvioApp";

    WebViewConfiguration();
    ~WebViewConfiguration();
    WebViewConfiguration(const WebViewConfiguration&) = delete;
    WebViewConfiguration& operator=(const WebViewConfiguration&) = delete;

    // A new view of this configuration; `related`, when given, is the view whose page opened it.
    WebKitWebView* makeView(WebKitWebView* related = nullptr) const;

    WebKitUserContentManager* contentManager() const { return contentManager_; }
    WebKitSettings* settings() const { return settings_; }

private:
    WebKitSettings* settings_;
    WebKitWebsitePolicies* policies_;
    WebKitUserContentManager* contentManager_;
    std::unique_ptr<SpellingOnFocus> spelling_;
};

} // namespace halvio::web::gtk
