#pragma once

#include "signin/gtk/MainButton.h"
#include "signin/gtk/NoteLine.h"

#include <gtkmm/box.h>

namespace halvio::signin::gtk {

// One step's form, 16 apart: its texts and inputs, the note line, the main button, then the small
// links.
class StepForm : public Gtk::Box {
public:
    explicit StepForm(Glib::ustring buttonTitle);

    // Adds a text or input above the note line.
    void addItem(Gtk::Widget& item);
    // Adds a link (or row of links) under the main button, `spaceAbove` further apart.
    void addLinks(Gtk::Widget& links, int spaceAbove);

    NoteLine& note() { return note_; }
    MainButton& button() { return button_; }

private:
    NoteLine note_;
    MainButton button_;
};

} // namespace halvio::signin::gtk
