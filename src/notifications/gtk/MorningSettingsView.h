#pragma once

#include "notifications/HourFormat.h"
#include "notifications/MorningSummary.h"
#include "platform/Platform.h"

#include <giomm/settings.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

namespace halvio::notifications::gtk {

// The morning summary settings, as a modal dialog over the program's window: on or off, the time
// (on the desktop's 24- or 12-hour clock), whether the desktop has notifications switched off for
// the program, and a preview. It keeps no
// state of its own; what it shows follows `morning`. Closing it ("Done", Return, Escape, the
// window's close button) hides it and sets `showSettings` false; whoever made it destroys it.
class MorningSettingsView : public Gtk::Window {
public:
    static constexpr int width = 460;
    static constexpr int timePickerMaxWidth = 220;

    MorningSettingsView(Gtk::Window* parent, MorningSummary& morning, const Platform& platform);

private:
    void redraw();
    void followClockFormat();
    void pickTime();
    void dismiss();
    bool keyPressed(guint key, Gdk::ModifierType modifiers);

    MorningSummary& morning_;
    Platform platform_;
    Gtk::Switch* toggle_ = nullptr;
    Gtk::Widget* timeRow_ = nullptr;
    Gtk::SpinButton* hours_ = nullptr;
    Gtk::SpinButton* minutes_ = nullptr;
    // AM or PM, shown with the 12-hour clock only.
    Gtk::DropDown* halfOfDay_ = nullptr;
    // The desktop's interface settings, where the desktop has them.
    Glib::RefPtr<Gio::Settings> interface_;
    HourFormat hourFormat_ = HourFormat::TwentyFour;
    Gtk::Box* warningRow_ = nullptr;
    Gtk::Button* done_ = nullptr;
    // Set while the controls are brought in line with `morning_`, so that doing so writes nothing back.
    bool redrawing_ = false;
};

} // namespace halvio::notifications::gtk
