#pragma once

#include "platform/Platform.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>
#include <sigc++/connection.h>

namespace halvio::app::gtk {

// The program's commands and its primary menu: the morning summary settings, sign-out, reload and
// the assistant, the service's help and privacy pages, zoom, find and print, the keyboard
// shortcuts, About and Quit, in that order and with their shortcut keys; also save and full
// screen, by their keys. Those that act on a business are enabled only while signed in. Nothing
// opens a second main window.
class MenuCommands {
public:
    MenuCommands(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform);
    ~MenuCommands();
    MenuCommands(const MenuCommands&) = delete;
    MenuCommands& operator=(const MenuCommands&) = delete;

    Glib::RefPtr<Gio::MenuModel> primaryMenu() const { return primaryMenu_; }

private:
    void followSession();

    Platform platform_;
    Glib::RefPtr<Gio::SimpleAction> morningSettings_;
    Glib::RefPtr<Gio::SimpleAction> signOut_;
    Glib::RefPtr<Gio::SimpleAction> reload_;
    Glib::RefPtr<Gio::SimpleAction> talk_;
    Glib::RefPtr<Gio::SimpleAction> find_;
    Glib::RefPtr<Gio::SimpleAction> zoomIn_;
    Glib::RefPtr<Gio::SimpleAction> zoomOut_;
    Glib::RefPtr<Gio::SimpleAction> zoomReset_;
    Glib::RefPtr<Gio::SimpleAction> print_;
    Glib::RefPtr<Gio::Menu> primaryMenu_;
    sigc::connection sessionChanged_;
};

} // namespace halvio::app::gtk
