/*
 * Shows a label above a text input and carries text both ways: user edits go out through a
 * callback, and show() brings text in. One flag silences the callback while code sets the input;
 * the other marks that the callback is running, so show() doesn't change the input in the middle
 * of an edit.
 */
#include "signin/gtk/InputField.h"

#include <glibmm/main.h>

namespace halvio::signin::gtk {

InputField::InputField(const Glib::ustring& label, const Glib::ustring& placeholder)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), label_(label) {
    add_css_class("signin-field");
    label_.add_css_class("signin-label");
    label_.set_xalign(0);
    label_.set_wrap(true);
    // Gives the input a labelled-by relation to the label.
    label_.set_mnemonic_widget(input_);
    input_.add_css_class("signin-input");
    input_.set_placeholder_text(placeholder);
    append(label_);
    append(input_);

    input_.signal_changed().connect([this] {
        if (writing_ || !edited_)
            return;
        editing_ = true;
        edited_(input_.get_text().raw());
        editing_ = false;
    });
}

InputField::~InputField() {
    // The idle callback captures `this`, so it must not run after destruction.
    pendingWrite_.disconnect();
}

void InputField::show(const std::string& text) {
    // Equal text is left alone, which keeps the cursor where it is, and a write still waiting is
    // dropped.
    if (input_.get_text().raw() == text) {
        pending_.reset();
        return;
    }
    if (!editing_) {
        write(text);
        return;
    }
    pending_ = text;
    if (!pendingWrite_.connected()) {
        pendingWrite_ = Glib::signal_idle().connect(
            [this] {
                if (pending_)
                    write(*pending_);
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

void InputField::write(const std::string& text) {
    pending_.reset();
    // set_text() emits the changed signal, which must not be reported as a user edit.
    writing_ = true;
    input_.set_text(text);
    input_.set_position(-1);
    writing_ = false;
}

} // namespace halvio::signin::gtk
