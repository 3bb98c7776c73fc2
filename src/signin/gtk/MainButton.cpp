#include "signin/gtk/MainButton.h"

namespace halvio::signin::gtk {

MainButton::MainButton(Glib::ustring title)
    : title_(std::move(title)), content_(Gtk::Orientation::HORIZONTAL, 8), label_(title_) {
    add_css_class("signin-main");
    // Like a desktop button, a click acts without taking the keyboard focus from the input.
    set_focus_on_click(false);
    content_.set_halign(Gtk::Align::CENTER);
    spinner_.set_visible(false);
    content_.append(spinner_);
    content_.append(label_);
    set_child(content_);
    show(false, false);
}

void MainButton::show(bool enabled, bool busy) {
    set_sensitive(enabled);
    spinner_.set_visible(busy);
    spinner_.set_spinning(busy);
    const Glib::ustring& text = busy ? Glib::ustring(busyTitle) : title_;
    label_.set_text(text);
    // The title is inside a box of our own, so GTK does not name the button after it.
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

} // namespace halvio::signin::gtk
