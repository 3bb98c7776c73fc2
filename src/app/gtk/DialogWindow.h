#pragma once

#include <functional>
#include <gtkmm/eventcontrollerkey.h>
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

// Escape and the window's close button both call `dismissed`; the window stays until its owner
// takes it down.
inline void onDismiss(Gtk::Window& dialog, std::function<void()> dismissed) {
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [dismissed](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape)
                return false;
            dismissed();
            return true;
        },
        false);
    dialog.add_controller(keys);
    dialog.signal_close_request().connect(
        [dismissed] {
            dismissed();
            return true;
        },
        false);
}

} // namespace halvio::app::gtk
