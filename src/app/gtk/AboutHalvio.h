#pragma once

namespace Gtk {
class Window;
}

namespace halvio::app::gtk {

// The desktop's About window for the program, modal to `parent` when there is one.
class AboutHalvio {
public:
    static void present(Gtk::Window* parent);
};

} // namespace halvio::app::gtk
