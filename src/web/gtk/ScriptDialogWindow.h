#pragma once

#include "web/ScriptDialog.h"

#include <functional>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <optional>
#include <string>

namespace halvio::web::gtk {

// A page's alert, confirm or prompt as a window modal to the page's window. The first button is
// the default (Return); Escape and closing the window choose no button. It answers once and then
// goes away by itself.
class ScriptDialogWindow : public Gtk::Window {
public:
    // `chosen` is the index of the chosen button, nothing when the dialog was closed otherwise;
    // `stop` tells whether the user asked for no more dialogs from the page.
    using Answer = std::function<void(std::optional<std::size_t> chosen, std::string fieldText, bool stop)>;

    static void show(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer);

private:
    ScriptDialogWindow(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer);
    void finish(std::optional<std::size_t> chosen);

    Answer answer_;
    Gtk::Entry* field_ = nullptr;
    Gtk::CheckButton* stop_ = nullptr;
};

} // namespace halvio::web::gtk
