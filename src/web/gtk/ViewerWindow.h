#pragma once

#include <gtkmm/window.h>
#include <memory>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

class Coordinator;

// A window for content a page opens in a new window (a quote as a blob: or data: page). Closing
// it only hides it; its coordinator drops hidden viewers when the next one opens. While shown it
// keeps its coordinator, so its page keeps the rules after the screen that opened it is gone.
class ViewerWindow : public Gtk::Window {
public:
    static constexpr int width = 900;
    static constexpr int height = 1000;

    ViewerWindow(WebKitWebView* view, std::shared_ptr<Coordinator> coordinator);
    ~ViewerWindow() override;

    WebKitWebView* view() const { return view_; }

private:
    WebKitWebView* view_;
    std::shared_ptr<Coordinator> coordinator_;
};

} // namespace halvio::web::gtk
