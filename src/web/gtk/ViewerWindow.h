#pragma once

#include <gtkmm/window.h>
#include <memory>
#include <sigc++/connection.h>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

class Coordinator;

// A window for content a page opens in a new window (a quote as a blob: or data: page). Closing
// it destroys the window at once (a hidden window left listed can crash GTK 4.8's accessibility,
// see closeAtOnce); its coordinator drops closed viewers when the next one opens. While shown it
// keeps its coordinator, so its page keeps the rules after the screen that opened it is gone.
class ViewerWindow : public Gtk::Window {
public:
    static constexpr int width = 900;
    static constexpr int height = 1000;

    ViewerWindow(WebKitWebView* view, std::shared_ptr<Coordinator> coordinator);
    ~ViewerWindow() override;

    WebKitWebView* view() const { return view_; }
    // Once closed, only the view and this flag may be asked for: the window itself is gone.
    bool closed() const { return closed_; }

private:
    WebKitWebView* view_;
    bool closed_ = false;
    sigc::connection destroyed_;
    std::shared_ptr<Coordinator> coordinator_;
};

} // namespace halvio::web::gtk
