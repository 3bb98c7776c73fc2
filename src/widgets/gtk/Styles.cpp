#include "widgets/gtk/Styles.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

// Generated from data/halvio.gresource.xml; registered by hand, since a static library's
// constructor would not be linked in.
extern "C" void halvio_register_resource(void);

namespace halvio::widgets::gtk {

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
}

} // namespace halvio::widgets::gtk
