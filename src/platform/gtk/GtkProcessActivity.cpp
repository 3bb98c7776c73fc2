#include "platform/gtk/GtkProcessActivity.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

namespace halvio {

GtkProcessActivity::GtkProcessActivity(Glib::RefPtr<Gtk::Application> application)
    : application_(std::move(application)) {}

ProcessActivity::Token GtkProcessActivity::begin(std::string reason) {
    // The window in front, when there is one, tells the session manager whose request it is.
    Gtk::Window* window = application_->get_active_window();
    return gtk_application_inhibit(application_->gobj(), window != nullptr ? window->gobj() : nullptr,
                                   static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_IDLE |
                                                                           GTK_APPLICATION_INHIBIT_SUSPEND),
                                   reason.c_str());
}

void GtkProcessActivity::end(Token token) {
    // GTK complains about a cookie it never gave out, and with no session manager it gives none.
    if (token != none)
        gtk_application_uninhibit(application_->gobj(), token);
}

} // namespace halvio
