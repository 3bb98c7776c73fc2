#pragma once

#include "web/gtk/FindBar.h"
#include "web/gtk/PageZoom.h"

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// A web view with the tools every page gets: the find bar above it and its zoom, whose level
// shows over the page's top right corner for a moment after each change.
class PageArea : public Gtk::Box {
public:
    // The view starts at `startZoom` percent; with a settings store to keep it in, every change
    // of its level is kept there.
    PageArea(WebKitWebView* view, int startZoom, std::shared_ptr<Defaults> keepZoomIn,
             std::shared_ptr<async::MainQueue> queue);

    WebKitWebView* view() const { return view_; }
    FindBar& findBar() { return findBar_; }
    PageZoom& zoom() { return zoom_; }

private:
    WebKitWebView* view_;
    FindBar findBar_;
    Gtk::Overlay page_;
    PageZoom zoom_;
};

} // namespace halvio::web::gtk
