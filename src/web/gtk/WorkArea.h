#pragma once

#include "web/WindowSize.h"

#include <gtkmm/window.h>

namespace halvio::web::gtk {

// The room a new window has on the monitor showing `window`: the monitor less the desktop's
// panels where the display says where they are (X11), less a guess for them elsewhere, and less
// a title bar. Nothing (0 × 0) while `window` is not on a monitor.
WindowSize workAreaOf(Gtk::Window& window);

} // namespace halvio::web::gtk
