#include "app/gtk/ConfirmationDialog.h"

#include "widgets/gtk/ButtonNames.h"

#include <adwaita.h>
#include <gtkmm/object.h>
#include <string>

namespace halvio::app::gtk {

ConfirmationDialog::ConfirmationDialog(Gtk::Window* parent, const std::string& title,
                                       const std::string& message, std::vector<Choice> choices)
    : dialog_(ADW_MESSAGE_DIALOG(adw_message_dialog_new(parent != nullptr ? parent->gobj() : nullptr,
                                                        title.c_str(), message.c_str()))),
      choices_(std::move(choices)) {
    // Ours until takeDown(), though GTK's list of windows lets go of it when it closes. (A new
    // window is not floating: GTK's list holds the first reference, and this is a second.)
    g_object_ref_sink(dialog_);
    window_ = Glib::wrap(GTK_WINDOW(dialog_));
    gtk_widget_add_css_class(GTK_WIDGET(dialog_), "confirmation");
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    // One of the program's own windows, so focus moving into it is not the program losing it.
    if (parent != nullptr && parent->get_application())
        window_->set_application(parent->get_application());

    for (std::size_t index = choices_.size(); index-- > 0;) {
        const auto& choice = choices_[index];
        const std::string id = std::to_string(index);
        adw_message_dialog_add_response(dialog_, id.c_str(), choice.label.c_str());
        switch (choice.role) {
        case Role::Default:
            adw_message_dialog_set_response_appearance(dialog_, id.c_str(), ADW_RESPONSE_SUGGESTED);
            adw_message_dialog_set_default_response(dialog_, id.c_str());
            break;
        case Role::Destructive:
            adw_message_dialog_set_response_appearance(dialog_, id.c_str(), ADW_RESPONSE_DESTRUCTIVE);
            break;
        case Role::Cancel:
            adw_message_dialog_set_close_response(dialog_, id.c_str());
            break;
        }
    }
    widgets::gtk::nameButtonsByTheirLabels(GTK_WIDGET(dialog_));
    g_signal_connect(dialog_, "response",
                     G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer self) {
                         static_cast<ConfirmationDialog*>(self)->answer(response);
                     }),
                     this);
    g_signal_connect(dialog_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<ConfirmationDialog*>(self)->closed_ = true;
                     }),
                     this);
}

ConfirmationDialog::~ConfirmationDialog() {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    if (!closed_)
        gtk_window_destroy(GTK_WINDOW(dialog_));
    // The wrapper outlives its window unless deleted: once the window is gone it is an empty shell;
    // a window someone else still holds takes its wrapper with it when it goes.
    GObject* window = G_OBJECT(dialog_);
    g_object_add_weak_pointer(window, reinterpret_cast<gpointer*>(&window));
    g_object_unref(dialog_);
    if (window == nullptr) {
        delete window_;
    } else {
        g_object_remove_weak_pointer(window, reinterpret_cast<gpointer*>(&window));
        Gtk::manage(window_);
    }
}

void ConfirmationDialog::takeDown() {
    if (!closed_)
        gtk_window_destroy(GTK_WINDOW(dialog_));
}

void ConfirmationDialog::answer(const char* response) {
    const std::string id = response != nullptr ? response : "";
    for (std::size_t index = 0; index < choices_.size(); ++index) {
        if (std::to_string(index) == id && choices_[index].action) {
            choices_[index].action();
            return;
        }
    }
}

std::string ConfirmationDialog::message() const {
    const char* body = adw_message_dialog_get_body(dialog_);
    return body != nullptr ? body : "";
}

void ConfirmationDialog::setMessage(const std::string& message) {
    adw_message_dialog_set_body(dialog_, message.c_str());
}

} // namespace halvio::app::gtk
