#pragma once

#include <functional>
#include <gtkmm/window.h>
#include <string>
#include <vector>

typedef struct _AdwMessageDialog AdwMessageDialog;

namespace halvio::app::gtk {

// A question modal to the program's window, as the desktop asks it (an Adwaita message dialog): a
// heading, a message and buttons with roles. The default button answers Return and starts with the
// focus, the cancel button answers Escape and closing the window; a destructive button is drawn as
// such. A button calls its action and the dialog closes; whoever shows it takes it down when what
// it asks about has gone by other means.
class ConfirmationDialog {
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
    ~ConfirmationDialog();
    ConfirmationDialog(const ConfirmationDialog&) = delete;
    ConfirmationDialog& operator=(const ConfirmationDialog&) = delete;

    Gtk::Window& window() { return *window_; }
    void present() { window_->present(); }
    // Takes the dialog off the desktop unless an answer already closed it.
    void takeDown();

    std::string message() const;
    // The question changed while open (its choices act on what it says now).
    void setMessage(const std::string& message);

private:
    void answer(const char* response);

    AdwMessageDialog* dialog_;
    Gtk::Window* window_;
    std::vector<Choice> choices_;
    bool closed_ = false;
};

} // namespace halvio::app::gtk
