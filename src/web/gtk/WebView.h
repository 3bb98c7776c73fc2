#pragma once

#include "platform/Url.h"
#include "web/ReloadCounter.h"
#include "web/ScriptTarget.h"

#include <webkit/webkit.h>

namespace halvio::web::gtk {

// The main web view of a screen: it loads the business address, reloads when the screen's
// counter changes, and runs the command bridge's scripts.
class WebView final : public ScriptTarget {
public:
    // Takes a floating or new view and keeps one reference to it.
    WebView(WebKitWebView* view, Url url);
    ~WebView() override;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    WebKitWebView* view() const { return view_; }
    GtkWidget* widget() const { return GTK_WIDGET(view_); }

    void loadAddress();
    // The screen's reload counter, on every redraw.
    void update(int reloadToken);

    void evaluate(const std::string& script) override;
    void reload() override;

private:
    WebKitWebView* view_;
    Url url_;
    // Whether a page ever committed: the engine's own address reverts only partly after a
    // failed first load.
    bool committed_ = false;
    ReloadCounter counter_;
};

} // namespace halvio::web::gtk
