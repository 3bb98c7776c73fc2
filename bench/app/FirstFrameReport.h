#pragma once

#include <gtkmm/window.h>

namespace halvio::bench {

// Prints "loaded <CLOCK_MONOTONIC µs>" on standard output once the window has painted its first
// frame, for the driver to read.
void reportFirstFrame(Gtk::Window& window);

} // namespace halvio::bench
