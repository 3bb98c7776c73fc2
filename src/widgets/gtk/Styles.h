#pragma once

namespace halvio::widgets::gtk {

// Adds the program's stylesheet to the default display; later calls do nothing.
void installStyles();

} // namespace halvio::widgets::gtk
