/*
 * Uses the note line and button as fixed points: items go in before the note and links after the
 * button, in call order.
 */
#include "signin/gtk/StepForm.h"

namespace halvio::signin::gtk {

StepForm::StepForm(Glib::ustring buttonTitle)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 16), button_(std::move(buttonTitle)) {
    add_css_class("signin-step");
    append(note_);
    append(button_);
}

void StepForm::addItem(Gtk::Widget& item) {
    item.insert_before(*this, note_);
}

void StepForm::addLinks(Gtk::Widget& links, int spaceAbove) {
    links.set_margin_top(spaceAbove);
    append(links);
}

} // namespace halvio::signin::gtk
