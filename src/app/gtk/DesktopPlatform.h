#pragma once

#include "platform/Platform.h"

#include <gtkmm/application.h>

namespace halvio::app::gtk {

// The real backends of every port for the program on this desktop. Call after GTK is initialised
// (the application's startup), before the first window.
Platform makeDesktopPlatform(const Glib::RefPtr<Gtk::Application>& application);

} // namespace halvio::app::gtk
