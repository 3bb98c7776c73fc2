/*
 * Builds an Adwaita About window from the build settings and the service's own pages, ties it to a
 * parent if given, and shows it. Each call makes a new window and keeps no pointer to it.
 */
#include "app/gtk/AboutHalvio.h"

#include "app/ServicePages.h"
#include "platform/BuildSettings.h"

#include <adwaita.h>
#include <gtkmm/window.h>
#include <string>

namespace halvio::app::gtk {

void AboutHalvio::present(Gtk::Window* parent) {
    const std::string applicationId(build::applicationId);
    const std::string version(build::version);
    const std::string website = servicePage("/support");
    const std::string privacy = servicePage("/privacy");
    // GTK's list of toplevels holds the reference to a new window, so there is nothing to unref
    // here.
    GtkWidget* about = adw_about_window_new();
    adw_about_window_set_application_name(ADW_ABOUT_WINDOW(about), "Halvio");
    adw_about_window_set_application_icon(ADW_ABOUT_WINDOW(about), applicationId.c_str());
    adw_about_window_set_version(ADW_ABOUT_WINDOW(about), version.c_str());
    adw_about_window_set_developer_name(ADW_ABOUT_WINDOW(about), "Halvio");
    adw_about_window_set_website(ADW_ABOUT_WINDOW(about), website.c_str());
    adw_about_window_set_support_url(ADW_ABOUT_WINDOW(about), website.c_str());
    adw_about_window_add_link(ADW_ABOUT_WINDOW(about), "Privacy Policy", privacy.c_str());
    // The custom type makes the window show the text set next instead of a standard licence's.
    adw_about_window_set_license_type(ADW_ABOUT_WINDOW(about), GTK_LICENSE_CUSTOM);
    adw_about_window_set_license(ADW_ABOUT_WINDOW(about), "Proprietary software. All rights reserved.");
    adw_about_window_set_copyright(ADW_ABOUT_WINDOW(about), "© 2026 Halvio");
    // The setter finds the end of the list by its closing null.
    const char* developers[] = {"The Halvio team", nullptr};
    adw_about_window_set_developers(ADW_ABOUT_WINDOW(about), developers);
    // Its name for screen readers and window lists; GTK would name it after its type.
    gtk_window_set_title(GTK_WINDOW(about), "About Halvio");
    // With no parent the window stands alone and blocks no other.
    if (parent != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(about), parent->gobj());
        gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    }
    gtk_window_present(GTK_WINDOW(about));
}

} // namespace halvio::app::gtk
