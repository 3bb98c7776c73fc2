#include "web/gtk/ViewerWindow.h"

#include "web/gtk/Coordinator.h"

#include <glibmm/main.h>

namespace halvio::web::gtk {

ViewerWindow::ViewerWindow(WebKitWebView* view, std::shared_ptr<Coordinator> coordinator)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(view))), coordinator_(std::move(coordinator)) {
    set_title("Quote");
    set_default_size(width, height);
    gtk_window_set_child(gobj(), GTK_WIDGET(view_));
    destroyed_ = signal_destroy().connect([this] {
        closed_ = true;
        // The coordinator may own this window: let go of it after this handler has returned.
        Glib::signal_idle().connect_once([keep = std::exchange(coordinator_, nullptr)] {});
    });
}

ViewerWindow::~ViewerWindow() {
    // Deleting a window still open destroys it after this object's members are gone.
    destroyed_.disconnect();
    g_object_unref(view_);
}

} // namespace halvio::web::gtk
