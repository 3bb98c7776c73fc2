#pragma once

namespace Gtk {
class Window;
}

namespace halvio::app::gtk {

// The desktop's keyboard shortcuts window, listing the program's shortcut keys, modal to `parent`.
class KeyboardShortcuts {
public:
    static void present(Gtk::Window* parent);
};

} // namespace halvio::app::gtk
