#pragma once

namespace halvio::app::gtk {

// Adds the program's stylesheet to the default display; later calls do nothing.
void installStyles();

} // namespace halvio::app::gtk
