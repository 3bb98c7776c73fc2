#pragma once

#include "platform/Platform.h"

#include <gtkmm/application.h>

namespace halvio::app::gtk {

// The real backends of every port for the program on this desktop. Call after GTK is initialised
// (the application's startup), before the first window.
Platform makeDesktopPlatform(const Glib::RefPtr<Gtk::Application>& application);

class HalvioApplication;
// The program's application on those backends, as main() starts it: it holds the web engine
// side's file from now on, and where the last start showed the business page, loads it while GTK
// starts.
Glib::RefPtr<HalvioApplication> makeDesktopApplication();

} // namespace halvio::app::gtk
