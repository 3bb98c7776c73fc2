#pragma once

#include "web/ScriptDialog.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Window;
}

typedef struct _AdwMessageDialog AdwMessageDialog;
typedef struct _GtkCheckButton GtkCheckButton;
typedef struct _GtkEntry GtkEntry;

namespace halvio::web::gtk {

// A page's alert, confirm or prompt as the desktop asks (an Adwaita message dialog) modal to the
// page's window: the page's message, a prompt's field and, when the page keeps asking, the choice
// to stop it. The first button is the default (Return); Escape and closing the window choose no
// button. It answers once and then goes away by itself.
class ScriptDialogWindow {
public:
    // `chosen` is the index of the chosen button, nothing when the dialog was closed otherwise;
    // `stop` tells whether the user asked for no more dialogs from the page.
    using Answer = std::function<void(std::optional<std::size_t> chosen, std::string fieldText, bool stop)>;

    static void show(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer);

private:
    ScriptDialogWindow(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer);
    ~ScriptDialogWindow();
    void finish(const char* response);

    AdwMessageDialog* dialog_;
    std::size_t buttons_;
    Answer answer_;
    GtkEntry* field_ = nullptr;
    GtkCheckButton* stop_ = nullptr;
};

} // namespace halvio::web::gtk
