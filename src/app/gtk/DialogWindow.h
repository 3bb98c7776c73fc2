#pragma once

#include <gtkmm/window.h>

namespace halvio::app::gtk {

// Makes `dialog` a dialog of `parent` (the program's window, or none): modal to it, fixed in
// size, untitled (its content names it), and one of the program's own windows, so focus moving
// into it is not the program losing the focus.
inline void makeDialogOf(Gtk::Window& dialog, Gtk::Window* parent) {
    dialog.set_modal(true);
    dialog.set_resizable(false);
    dialog.set_title("");
    if (parent == nullptr)
        return;
    dialog.set_transient_for(*parent);
    if (auto application = parent->get_application())
        dialog.set_application(application);
}

} // namespace halvio::app::gtk
