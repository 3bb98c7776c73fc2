#pragma once

#include "platform/Platform.h"

#include <giomm/simpleaction.h>
#include <gtkmm/application.h>
#include <sigc++/connection.h>

namespace halvio::app::gtk {

// The program's menus: the morning summary settings and sign-out in the application menu, reload
// and the assistant in the View menu, the service's help and privacy pages in the Help menu. The
// four that act on a business are enabled only while signed in. Nothing opens a second window.
class MenuCommands {
public:
    MenuCommands(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform);
    ~MenuCommands();
    MenuCommands(const MenuCommands&) = delete;
    MenuCommands& operator=(const MenuCommands&) = delete;

private:
    void followSession();

    Platform platform_;
    Glib::RefPtr<Gio::SimpleAction> morningSettings_;
    Glib::RefPtr<Gio::SimpleAction> signOut_;
    Glib::RefPtr<Gio::SimpleAction> reload_;
    Glib::RefPtr<Gio::SimpleAction> talk_;
    sigc::connection sessionChanged_;
};

} // namespace halvio::app::gtk
