#pragma once

#include <functional>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

namespace halvio::widgets::gtk {

// Takes `window` off the desktop and out of GTK's list of windows at once, and runs `release`
// (which lets go of its C++ side) on the next idle turn: the window's own handlers may be what
// asked, and its widgets stay whole until then. Destroyed, not hidden: GTK 4.8 answers an
// accessibility client asking past the last shown window with the last listed one, and crashes
// when that one is hidden.
inline void closeAtOnce(Gtk::Window& window, std::function<void()> release) {
    GObject* keep = G_OBJECT(g_object_ref(window.gobj()));
    window.destroy();
    Glib::signal_idle().connect_once([keep, release = std::move(release)] {
        release();
        g_object_unref(keep);
    });
}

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

} // namespace halvio::widgets::gtk
