#pragma once

#include <gtkmm/application.h>

namespace halvio::app::gtk {

// Where the page the person is looking at would be: the application's active window, and the
// main window's content when that is the active one. The web engine side finds the page in
// them (the business web app, or a viewer's document); find, zoom, print and save act on it.
struct ShownPage {
    Gtk::Window* window = nullptr;
    // The main window's screen; null for any other window.
    Gtk::Widget* mainScreen = nullptr;

    static ShownPage in(Gtk::Application& application);
};

} // namespace halvio::app::gtk
