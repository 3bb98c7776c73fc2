#pragma once

#include <functional>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <string>
#include <vector>

namespace halvio::app::gtk {

// A question modal to the program's window: a bold title, a message and buttons with roles. The
// default button answers Return, the cancel button Escape and closing the window; a destructive
// button is styled as such. Each button calls its action; whoever shows the dialog takes it down.
class ConfirmationDialog : public Gtk::Window {
public:
    enum class Role { Default, Cancel, Destructive };
    struct Choice {
        std::string label;
        Role role;
        std::function<void()> action;
    };

    // `choices` in their order; the first stands at the trailing end, where desktops put the
    // answer a dialog asks for.
    ConfirmationDialog(Gtk::Window* parent, const std::string& title, const std::string& message,
                       std::vector<Choice> choices);

    std::string message() const;
    // The question changed while open (its choices act on what it says now).
    void setMessage(const std::string& message);

private:
    void cancel();

    std::vector<Choice> choices_;
    Gtk::Label* message_ = nullptr;
};

} // namespace halvio::app::gtk
