#include "signin/gtk/SmallLink.h"

namespace halvio::signin::gtk {

SmallLink::SmallLink(const Glib::ustring& title, std::function<void()> action) : Gtk::Button(title) {
    add_css_class("signin-link");
    set_halign(Gtk::Align::START);
    // A click leaves the keyboard focus where it was; Tab still reaches the link.
    set_focus_on_click(false);
    signal_clicked().connect(std::move(action));
}

} // namespace halvio::signin::gtk
