#pragma once

#include <string>
#include <vector>

namespace halvio::web::gtk {

// Process-wide settings of the web engine and of the drawing it relies on. Call once the display
// is open and before the first window is realized (GTK picks its renderer then); the first web
// view's configuration calls it too. Later calls do nothing.
void configureEngine();

// Before GTK opens the display (before the application object exists): where no GPU driver is
// present, GTK is kept from loading GL at all (its libraries and start-up cost; the page's WebGL
// draws in the web process regardless). configureEngine() later needs no probe. A user's own
// GDK_DEBUG or GSK_RENDERER wins.
void configureEngineBeforeDisplay();

// Whether pixels can only be drawn by the CPU here (no GPU driver, or GL on a software
// rasterizer), so that GL paths only add cost. Known once configureEngine() has run.
bool renderingIsSoftware();

// Environment variables the engine settings set for this program alone; programs it starts
// should not inherit them.
std::vector<std::string> environmentForThisProgramOnly();

} // namespace halvio::web::gtk
