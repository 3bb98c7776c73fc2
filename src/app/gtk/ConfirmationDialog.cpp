#include "app/gtk/ConfirmationDialog.h"

#include "app/gtk/DialogWindow.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace halvio::app::gtk {

ConfirmationDialog::ConfirmationDialog(Gtk::Window* parent, const std::string& title,
                                       const std::string& message, std::vector<Choice> choices)
    : choices_(std::move(choices)) {
    add_css_class("confirmation");
    makeDialogOf(*this, parent);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    content->set_margin(20);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->add_css_class("confirmation-title");
    heading->set_xalign(0);
    heading->set_wrap(true);
    content->append(*heading);
    message_ = Gtk::make_managed<Gtk::Label>(message);
    message_->set_xalign(0);
    message_->set_wrap(true);
    message_->set_max_width_chars(52);
    content->append(*message_);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    buttons->set_margin_top(8);
    Gtk::Button* cancelButton = nullptr;
    for (std::size_t index = choices_.size(); index-- > 0;) {
        const auto& choice = choices_[index];
        auto* button = Gtk::make_managed<Gtk::Button>(choice.label);
        button->signal_clicked().connect([this, index] {
            if (auto action = choices_[index].action)
                action();
        });
        buttons->append(*button);
        switch (choice.role) {
        case Role::Default:
            button->add_css_class("suggested-action");
            set_default_widget(*button);
            break;
        case Role::Destructive:
            button->add_css_class("destructive-action");
            break;
        case Role::Cancel:
            cancelButton = button;
            break;
        }
    }
    content->append(*buttons);
    set_child(*content);
    // Return answers the focused button, so the default one starts with the focus (else the first,
    // the cancel button, would); without a default answer the safe one has it.
    if (auto* defaultButton = get_default_widget())
        defaultButton->grab_focus();
    else if (cancelButton != nullptr)
        cancelButton->grab_focus();

    onDismiss(*this, [this] { cancel(); });
}

std::string ConfirmationDialog::message() const {
    return message_->get_text();
}

void ConfirmationDialog::setMessage(const std::string& message) {
    message_->set_text(message);
}

void ConfirmationDialog::cancel() {
    for (const auto& choice : choices_) {
        if (choice.role == Role::Cancel && choice.action) {
            choice.action();
            return;
        }
    }
}

} // namespace halvio::app::gtk
