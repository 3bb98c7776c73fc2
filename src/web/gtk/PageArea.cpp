/*
 * Stacks the find bar above the web view in one box and ties both, with the zoom control, to the
 * same view.
 */
#include "web/gtk/PageArea.h"

namespace halvio::web::gtk {

PageArea::PageArea(WebKitWebView* view, int startZoom, std::shared_ptr<Defaults> keepZoomIn,
                   std::shared_ptr<async::MainQueue> queue)
    : Gtk::Box(Gtk::Orientation::VERTICAL), view_(view), findBar_(view),
      zoom_(view, startZoom, std::move(keepZoomIn), std::move(queue)) {
    gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
    gtk_overlay_set_child(page_.gobj(), GTK_WIDGET(view_));
    // Laid over the page, so that showing it does not resize the view.
    page_.add_overlay(zoom_.indicator());
    append(findBar_);
    append(page_);
    zoom_.zoomOnControlScroll(*this);
}

} // namespace halvio::web::gtk
