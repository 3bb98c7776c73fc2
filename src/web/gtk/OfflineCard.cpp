/*
 * Builds a centred card with a symbol, a title, a hint and a button. A click is passed on through
 * signalTryAgain(), so whoever shows the card decides what trying again does.
 */
#include "web/gtk/OfflineCard.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace halvio::web::gtk {

// The inner box is made with g_object_new so that its accessible role is given at creation; GTK
// does not let a role change once the widget's accessible context exists.
OfflineCard::OfflineCard() : Gtk::Box(Gtk::Orientation::VERTICAL, 14), button_("Try again") {
    add_css_class("offline-card");
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    // The inset lives inside the card's rounded background. A screen reader announces it as an
    // alert when it appears.
    auto* content = Gtk::manage(
        Glib::wrap(GTK_BOX(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_VERTICAL, "spacing", 14,
                                        "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr))));
    // The same words as the visible title and hint below; a change to one belongs in the other
    // too.
    gtk_accessible_update_property(GTK_ACCESSIBLE(content->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   "Can't reach Halvio", GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   "Check your internet connection, then try again.", -1);
    content->set_margin(32);
    content->set_halign(Gtk::Align::CENTER);

    auto* symbol = Gtk::make_managed<Gtk::Image>();
    symbol->set_from_icon_name("network-wireless-no-route-symbolic");
    symbol->add_css_class("offline-symbol");
    content->append(*symbol);

    auto* title = Gtk::make_managed<Gtk::Label>("Can't reach Halvio");
    title->add_css_class("offline-title");
    content->append(*title);

    auto* hint = Gtk::make_managed<Gtk::Label>("Check your internet connection, then try again.");
    hint->add_css_class("offline-hint");
    content->append(*hint);

    button_.add_css_class("try-again");
    button_.set_halign(Gtk::Align::CENTER);
    // Capturing `this` holds because button_ is a member and cannot outlive the card.
    button_.signal_clicked().connect([this] { tryAgain_.emit(); });
    content->append(button_);
    append(*content);
}

} // namespace halvio::web::gtk
