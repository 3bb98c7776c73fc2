#pragma once

#include <gtkmm/application.h>

namespace halvio::web::gtk {
class PageArea;
class ViewerWindow;
} // namespace halvio::web::gtk

namespace halvio::app::gtk {

// The page the person is looking at, in the application's active window: the business web app
// of the main window, or a viewer's document; none over the sign-in screen. Find, zoom, print
// and save act on it.
struct ShownPage {
    Gtk::Window* window = nullptr;
    web::gtk::PageArea* page = nullptr;
    // Set when the page is a viewer's.
    web::gtk::ViewerWindow* viewer = nullptr;

    static ShownPage in(Gtk::Application& application);
};

} // namespace halvio::app::gtk
