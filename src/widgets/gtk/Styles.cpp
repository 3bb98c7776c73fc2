#include "widgets/gtk/Styles.h"

#include <adwaita.h>
#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

// Generated from data/halvio.gresource.xml; registered by hand, since a static library's
// constructor would not be linked in.
extern "C" void halvio_register_resource(void);

namespace halvio::widgets::gtk {

namespace {

void followDark(AdwStyleManager* manager) {
    static const auto dark = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_resource("/com/halvio/Desktop/halvio-dark.css");
        return provider;
    }();
    if (adw_style_manager_get_dark(manager))
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), dark,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    else
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), dark);
}

} // namespace

void installStyles() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    halvio_register_resource();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_resource("/com/halvio/Desktop/halvio.css");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // As an AdwApplication does with its style-dark.css: the dark additions while Adwaita is dark.
    if (!adw_is_initialized())
        return;
    AdwStyleManager* manager = adw_style_manager_get_default();
    g_signal_connect(
        manager, "notify::dark",
        G_CALLBACK(+[](AdwStyleManager* changed, GParamSpec*, gpointer) { followDark(changed); }), nullptr);
    followDark(manager);
}

} // namespace halvio::widgets::gtk
