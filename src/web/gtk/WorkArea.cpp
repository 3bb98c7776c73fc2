#include "web/gtk/WorkArea.h"

#include <gdk/gdk.h>
// Last: Xlib's macros (None, Status, …) must not reach other headers.
#include <gdk/x11/gdkx.h>

namespace halvio::web::gtk {

namespace {

// GTK 4.8 tells the panels' place only on X11; elsewhere this much is left for them.
constexpr int panelsGuess = 64;
// A window manager's title bar around a window that draws none itself.
constexpr int titleBar = 40;

} // namespace

WindowSize workAreaOf(Gtk::Window& window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (surface == nullptr)
        return {};
    GdkDisplay* display = gdk_surface_get_display(surface);
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
    if (monitor == nullptr)
        return {};
    GdkRectangle area{};
    if (GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_monitor_get_workarea(monitor, &area);
    } else {
        gdk_monitor_get_geometry(monitor, &area);
        area.height -= panelsGuess;
    }
    return {area.width, area.height - titleBar};
}

} // namespace halvio::web::gtk
