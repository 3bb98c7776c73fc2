#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace halvio::signin::gtk {

// A step's main button: the gold box across the column with its title, or a spinner and
// "One moment…" while the flow is busy. Disabled, it ignores clicks and is drawn faded.
class MainButton : public Gtk::Button {
public:
    static constexpr const char* busyTitle = "One moment\u2026";

    explicit MainButton(Glib::ustring title);
    void show(bool enabled, bool busy);

private:
    Glib::ustring title_;
    Gtk::Box content_;
    Gtk::Spinner spinner_;
    Gtk::Label label_;
};

} // namespace halvio::signin::gtk
