#include "web/gtk/ScriptDialogWindow.h"

#include "app/gtk/DialogWindow.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace halvio::web::gtk {

void ScriptDialogWindow::show(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer) {
    // Owns itself until it has answered.
    auto* window = new ScriptDialogWindow(parent, layout, std::move(answer));
    window->present();
}

ScriptDialogWindow::ScriptDialogWindow(Gtk::Window* parent, const ScriptDialogLayout& layout, Answer answer)
    : answer_(std::move(answer)) {
    add_css_class("script-dialog");
    app::gtk::makeDialogOf(*this, parent);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    content->set_margin(20);
    auto* message = Gtk::make_managed<Gtk::Label>(layout.message);
    message->set_wrap(true);
    message->set_max_width_chars(50);
    message->set_xalign(0);
    message->set_selectable(true);
    content->append(*message);

    if (layout.field) {
        field_ = Gtk::make_managed<Gtk::Entry>();
        field_->set_text(*layout.field);
        field_->set_size_request(300, 24);
        field_->set_activates_default(true);
        content->append(*field_);
    }

    if (layout.offersStop) {
        stop_ = Gtk::make_managed<Gtk::CheckButton>(std::string(stopDialogsText));
        content->append(*stop_);
    }

    // The default button sits at the trailing end, where desktops put it.
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    for (std::size_t index = layout.buttons.size(); index-- > 0;) {
        auto* button = Gtk::make_managed<Gtk::Button>(layout.buttons[index]);
        button->signal_clicked().connect([this, index] { finish(index); });
        buttons->append(*button);
        if (index == 0) {
            button->add_css_class("suggested-action");
            set_default_widget(*button);
        }
    }
    content->append(*buttons);
    set_child(*content);

    app::gtk::onDismiss(*this, [this] { finish(std::nullopt); });
    if (field_ != nullptr)
        field_->grab_focus();
}

void ScriptDialogWindow::finish(std::optional<std::size_t> chosen) {
    if (!answer_)
        return;
    const std::string text = field_ != nullptr ? std::string(field_->get_text()) : std::string{};
    const bool stop = stop_ != nullptr && stop_->get_active();
    std::exchange(answer_, nullptr)(chosen, text, stop);
    app::gtk::closeAtOnce(*this, [this] { delete this; });
}

} // namespace halvio::web::gtk
