#pragma once

#include "platform/Platform.h"
#include "web/gtk/PageArea.h"

#include <gtkmm/window.h>
#include <memory>
#include <sigc++/connection.h>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

class Coordinator;

// A window for content a page opens in a new window (a quote as a blob: or data: page), over the
// window whose page opened it, with the page's find bar and zoom, and Print and Save in its header
// bar; Escape closes it. Closing it
// destroys the window at once (a hidden window left listed can crash GTK 4.8's accessibility,
// see closeAtOnce); its coordinator drops closed viewers when the next one opens. While shown it
// keeps its coordinator, so its page keeps the rules after the screen that opened it is gone.
class ViewerWindow : public Gtk::Window {
public:
    // The size it asks for, less where the opener's monitor has less room.
    static constexpr int width = 900;
    static constexpr int height = 1000;

    // It starts at the kept zoom level; its own changes are not kept. Without an opener it is
    // a window on its own of the default size.
    ViewerWindow(WebKitWebView* view, std::shared_ptr<Coordinator> coordinator, const Platform& platform,
                 Gtk::Window* opener);
    ~ViewerWindow() override;

    WebKitWebView* view() const { return view_; }
    PageArea& pageArea() { return page_; }
    // Once closed, only the view and this flag may be asked for: the window itself is gone.
    bool closed() const { return closed_; }

    // Its document through the print dialog, or saved through the file chooser into the
    // downloads folder; also from the buttons of its header bar.
    void print();
    void save();

private:
    WebKitWebView* view_;
    PageArea page_;
    bool closed_ = false;
    sigc::connection destroyed_;
    std::shared_ptr<Coordinator> coordinator_;
};

} // namespace halvio::web::gtk
