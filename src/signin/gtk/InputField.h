#pragma once

#include <functional>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <optional>
#include <sigc++/connection.h>
#include <string>

namespace halvio::signin::gtk {

// A labelled input: the label above, 10 apart, and a borderless single-line input on a white
// rounded box. Assistive technologies name the input by its label.
class InputField : public Gtk::Box {
public:
    InputField(const Glib::ustring& label, const Glib::ustring& placeholder);
    ~InputField() override;

    Gtk::Entry& input() { return input_; }
    Gtk::Label& label() { return label_; }

    // Each edit by the user, as typed.
    void onEdit(std::function<void(std::string)> edited) { edited_ = std::move(edited); }
    // Shows the flow's text. An answer to the edit being made lands just after it, so that the
    // input's own handling of the keystroke does not put the cursor inside the new text.
    void show(const std::string& text);

private:
    void write(const std::string& text);

    Gtk::Label label_;
    Gtk::Entry input_;
    std::function<void(std::string)> edited_;
    bool editing_ = false;
    bool writing_ = false;
    std::optional<std::string> pending_;
    sigc::connection pendingWrite_;
};

} // namespace halvio::signin::gtk
