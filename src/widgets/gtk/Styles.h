#pragma once

namespace halvio::widgets::gtk {

// Adds the program's stylesheet to the default display, with its dark additions while libadwaita
// (when set up) is dark; later calls do nothing.
void installStyles();

} // namespace halvio::widgets::gtk
