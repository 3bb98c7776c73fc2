#include "web/gtk/ScriptDialogWindow.h"

#include "widgets/gtk/ButtonNames.h"

#include <adwaita.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/object.h>
#include <gtkmm/window.h>
#include <string>

namespace halvio::web::gtk {

namespace {

constexpr const char* closedResponse = "closed";

} // namespace

void ScriptDialogWindow::show(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer) {
    // Owns itself until it has answered.
    auto* dialog = new ScriptDialogWindow(parent, layout, std::move(answer));
    gtk_window_present(GTK_WINDOW(dialog->dialog_));
}

ScriptDialogWindow::ScriptDialogWindow(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer)
    : dialog_(ADW_MESSAGE_DIALOG(adw_message_dialog_new(parent != nullptr ? parent->gobj() : nullptr, nullptr,
                                                        layout.message.c_str()))),
      buttons_(layout.buttons.size()), answer_(std::move(answer)) {
    g_object_ref(dialog_);
    GtkWindow* window = GTK_WINDOW(dialog_);
    gtk_widget_add_css_class(GTK_WIDGET(dialog_), "script-dialog");
    gtk_window_set_modal(window, TRUE);
    // Named by what the page says, for screen readers and the window list; no heading of its own.
    gtk_window_set_title(window, layout.message.c_str());
    // One of the program's own windows, so focus moving into it is not the program losing it.
    if (parent != nullptr && parent->get_application()) {
        gtk_window_set_application(window, parent->get_application()->gobj());
        // The application made a C++ wrapper of the window as it joined; managed, the wrapper goes
        // with the window instead of staying behind for the rest of the run.
        Gtk::manage(Glib::wrap(window));
    }

    if (layout.field || layout.offersStop) {
        GtkWidget* extra = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        if (layout.field) {
            field_ = GTK_ENTRY(gtk_entry_new());
            gtk_editable_set_text(GTK_EDITABLE(field_), layout.field->c_str());
            gtk_entry_set_activates_default(field_, TRUE);
            gtk_accessible_update_property(GTK_ACCESSIBLE(field_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           layout.message.c_str(), -1);
            gtk_box_append(GTK_BOX(extra), GTK_WIDGET(field_));
        }
        if (layout.offersStop) {
            const std::string text(stopDialogsText);
            stop_ = GTK_CHECK_BUTTON(gtk_check_button_new_with_label(text.c_str()));
            gtk_box_append(GTK_BOX(extra), GTK_WIDGET(stop_));
        }
        adw_message_dialog_set_extra_child(dialog_, extra);
    }

    // The default button sits at the trailing end, where desktops put it.
    for (std::size_t index = layout.buttons.size(); index-- > 0;) {
        const std::string id = std::to_string(index);
        adw_message_dialog_add_response(dialog_, id.c_str(), layout.buttons[index].c_str());
    }
    if (!layout.buttons.empty()) {
        adw_message_dialog_set_response_appearance(dialog_, "0", ADW_RESPONSE_SUGGESTED);
        adw_message_dialog_set_default_response(dialog_, "0");
    }
    adw_message_dialog_set_close_response(dialog_, closedResponse);
    widgets::gtk::nameButtonsByTheirLabels(GTK_WIDGET(dialog_));
    g_signal_connect(dialog_, "response",
                     G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer self) {
                         static_cast<ScriptDialogWindow*>(self)->finish(response);
                     }),
                     this);
    // Return answers the focused widget: the field where there is one (it activates the default
    // button), else the default button itself, not the offer to stop that comes first.
    g_signal_connect_after(dialog_, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                               auto* field = static_cast<ScriptDialogWindow*>(self)->field_;
                               GtkWidget* wanted = field != nullptr
                                                       ? GTK_WIDGET(field)
                                                       : gtk_window_get_default_widget(GTK_WINDOW(widget));
                               if (wanted != nullptr)
                                   gtk_widget_grab_focus(wanted);
                           }),
                           this);
}

ScriptDialogWindow::~ScriptDialogWindow() {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    g_object_unref(dialog_);
}

void ScriptDialogWindow::finish(const char* response) {
    if (!answer_)
        return;
    std::optional<std::size_t> chosen;
    const std::string id = response != nullptr ? response : "";
    for (std::size_t index = 0; index < buttons_; ++index) {
        if (std::to_string(index) == id)
            chosen = index;
    }
    const std::string text = field_ != nullptr ? gtk_editable_get_text(GTK_EDITABLE(field_)) : "";
    const bool stop = stop_ != nullptr && gtk_check_button_get_active(stop_);
    std::exchange(answer_, nullptr)(chosen, text, stop);
    // The dialog closes itself after answering; its widgets stay whole until the next turn.
    Glib::signal_idle().connect_once([this] { delete this; });
}

} // namespace halvio::web::gtk
