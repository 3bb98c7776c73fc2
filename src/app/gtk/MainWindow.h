#pragma once

#include "app/gtk/RootView.h"
#include "platform/Platform.h"

#include <giomm/menumodel.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/menubutton.h>

namespace halvio::app::gtk {

// The program's one window, titled "Halvio", with a header bar holding the primary menu (F10). Over
// the sign-in screen the bar is flat and in the screen's navy. It comes back at the size and
// maximised state it had when the program last closed it.
class MainWindow : public Gtk::ApplicationWindow {
public:
    MainWindow(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform,
               const Glib::RefPtr<Gio::MenuModel>& primaryMenu);

    RootView& root() { return root_; }
    Gtk::MenuButton& menuButton() { return menuButton_; }
    // Keeps the size and maximised state for the next run.
    void saveState();

private:
    void followScreen();

    Platform platform_;
    Gtk::Widget* headerBar_;
    Gtk::MenuButton menuButton_;
    RootView root_;
};

} // namespace halvio::app::gtk
