#include "app/gtk/MainWindow.h"

#include "app/WindowState.h"

#include <adwaita.h>

namespace halvio::app::gtk {

MainWindow::MainWindow(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform,
                       const Glib::RefPtr<Gio::MenuModel>& primaryMenu)
    : Gtk::ApplicationWindow(application), platform_(platform),
      headerBar_(Gtk::manage(Glib::wrap(adw_header_bar_new()))), root_(*this, platform) {
    set_title("Halvio");
    menuButton_.set_icon_name("open-menu-symbolic");
    menuButton_.set_menu_model(primaryMenu);
    // F10 opens it, as in every GNOME program.
    menuButton_.set_primary(true);
    menuButton_.set_tooltip_text("Main Menu");
    // GTK 4.8 shows screen readers the menu button's inner toggle button, not the menu button.
    for (auto* part : {static_cast<Gtk::Widget*>(&menuButton_), menuButton_.get_first_child()}) {
        if (part != nullptr)
            gtk_accessible_update_property(GTK_ACCESSIBLE(part->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           "Main Menu", -1);
    }
    adw_header_bar_pack_end(ADW_HEADER_BAR(headerBar_->gobj()), GTK_WIDGET(menuButton_.gobj()));
    set_titlebar(*headerBar_);
    root_.signalScreenChanged().connect([this] { followScreen(); });
    followScreen();
    const auto state = WindowState::load(*platform_.defaults);
    set_default_size(state.width, state.height);
    if (state.maximized)
        maximize();
    // The content's minimum; the window adds its own frame around it.
    root_.set_size_request(WindowState::minimumWidth, WindowState::minimumHeight);
    set_child(root_);
    signal_close_request().connect(
        [this] {
            saveState();
            return false;
        },
        false);
    // Kept as it changes too, so that a program ended by the session or killed comes back as the
    // user left it; maximising is rare, unlike the steps of a resize. A window going away may
    // report a state it no longer has.
    property_maximized().signal_changed().connect([this] {
        if (get_mapped())
            saveState();
    });
}

void MainWindow::followScreen() {
    if (root_.showsSignIn())
        headerBar_->add_css_class("signin-bar");
    else
        headerBar_->remove_css_class("signin-bar");
}

void MainWindow::saveState() {
    WindowState state;
    // The size to come back to is the one before maximising, which GTK keeps as the default size.
    get_default_size(state.width, state.height);
    state.maximized = is_maximized();
    if (state.width > 0 && state.height > 0)
        state.save(*platform_.defaults);
}

} // namespace halvio::app::gtk
