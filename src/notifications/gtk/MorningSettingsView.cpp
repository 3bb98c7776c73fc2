#include "notifications/gtk/MorningSettingsView.h"

#include "async/Spawn.h"
#include "notifications/MorningSettings.h"
#include "notifier/NotificationPreferences.h"
#include "widgets/gtk/DialogWindow.h"
#include "widgets/gtk/Styles.h"

#include <cstdio>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

namespace halvio::notifications::gtk {

namespace {

constexpr int inset = 24;

// Wraps within the width the dialog gives it instead of asking for the width of its whole text,
// so that no text widens the dialog.
Gtk::Label* wrappingLabel(const char* text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_wrap(true);
    label->set_max_width_chars(1);
    label->set_xalign(0);
    return label;
}

void labelledBy(Gtk::Widget& widget, Gtk::Widget& label) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   label.gobj(), nullptr, -1);
}

void describedAs(Gtk::Widget& widget, const char* text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text,
                                   -1);
}

// A clock field: two digits, wrapping round from its last value to 0 like a clock.
Gtk::SpinButton* clockField(int last) {
    auto* field = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(0, 0, last, 1, 5), 0, 0);
    field->set_numeric(true);
    field->set_wrap(true);
    field->set_width_chars(2);
    field->set_orientation(Gtk::Orientation::VERTICAL);
    field->signal_output().connect(
        [field] {
            char text[8];
            std::snprintf(text, sizeof text, "%02d", field->get_value_as_int());
            field->set_text(text);
            return true;
        },
        false);
    return field;
}

} // namespace

MorningSettingsView::MorningSettingsView(Gtk::Window* parent, MorningSummary& morning,
                                         const Platform& platform)
    : morning_(morning), platform_(platform) {
    widgets::gtk::installStyles();
    add_css_class("morning-settings");
    // The title is the first row of the content, and names the dialog for screen readers.
    widgets::gtk::makeDialogOf(*this, parent);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
    content->set_margin(inset);
    content->set_size_request(width - 2 * inset, -1);

    auto* title = Gtk::make_managed<Gtk::Label>("Morning summary & reminders");
    title->add_css_class("title-2");
    title->add_css_class("morning-title");
    title->set_xalign(0);
    title->set_wrap(true);
    labelledBy(*this, *title);
    content->append(*title);

    auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* switchLabel = Gtk::make_managed<Gtk::Label>("Morning summary");
    switchLabel->set_xalign(0);
    switchLabel->set_hexpand(true);
    toggle_ = Gtk::make_managed<Gtk::Switch>();
    toggle_->set_valign(Gtk::Align::CENTER);
    labelledBy(*toggle_, *switchLabel);
    toggle_->property_active().signal_changed().connect([this] {
        if (!redrawing_)
            morning_.setEnabled(toggle_->get_active());
    });
    switchRow->append(*switchLabel);
    switchRow->append(*toggle_);
    content->append(*switchRow);

    timeRow_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    timeRow_->set_halign(Gtk::Align::START);
    auto* timeLabel = Gtk::make_managed<Gtk::Label>("Time");
    hours_ = clockField(23);
    minutes_ = clockField(59);
    auto* picker = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    picker->append(*hours_);
    picker->append(*Gtk::make_managed<Gtk::Label>(":"));
    picker->append(*minutes_);
    for (auto* field : {hours_, minutes_}) {
        labelledBy(*field, *timeLabel);
        field->signal_value_changed().connect([this] {
            if (!redrawing_)
                pickTime();
        });
    }
    labelledBy(*picker, *timeLabel);
    describedAs(*hours_, "Hours");
    describedAs(*minutes_, "Minutes");
    timeRow_->append(*timeLabel);
    timeRow_->append(*picker);
    content->append(*timeRow_);

    auto* explanation = wrappingLabel(
        "Every morning: today's appointments, follow-ups and to-dos, plus booked jobs that aren't on the "
        "calendar yet and quotes still waiting for an answer. Anything you give a time also pops up at that "
        "time (appointments 30 minutes before), even with this app closed.");
    explanation->add_css_class("morning-explanation");
    explanation->add_css_class("dim-label");
    content->append(*explanation);

    warningRow_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* warning = wrappingLabel("Notifications are off for Halvio in System Settings.");
    warning->add_css_class("error");
    warning->set_hexpand(true);
    warning->set_valign(Gtk::Align::CENTER);
    auto* openSettings = Gtk::make_managed<Gtk::Button>("Open Settings");
    openSettings->set_valign(Gtk::Align::CENTER);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(openSettings->gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   warning->gobj(), nullptr, -1);
    // A desktop without notification settings has nothing to open; the button then does nothing.
    openSettings->signal_clicked().connect([] { notifier::openNotificationSettings(); });
    warningRow_->append(*warning);
    warningRow_->append(*openSettings);
    content->append(*warningRow_);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* preview = Gtk::make_managed<Gtk::Button>("Show me today's now");
    preview->signal_clicked().connect([this] { async::spawn(*platform_.queue, morning_.sendPreview()); });
    done_ = Gtk::make_managed<Gtk::Button>("Done");
    done_->add_css_class("suggested-action");
    done_->set_hexpand(true);
    done_->set_halign(Gtk::Align::END);
    done_->signal_clicked().connect([this] { dismiss(); });
    actions->append(*preview);
    actions->append(*done_);
    content->append(*actions);

    set_child(*content);
    set_default_widget(*done_);

    // Capture phase: Return means "Done" wherever the focus is, as in a sheet.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType modifiers) { return keyPressed(key, modifiers); }, false);
    add_controller(keys);
    signal_close_request().connect(
        [this] {
            dismiss();
            return true;
        },
        false);

    // Not cancelled when the view goes: a refresh stopped halfway would leave no summary scheduled.
    signal_show().connect([this] { async::spawn(*platform_.queue, morning_.refresh()); });
    morning_.onChange().connect(sigc::mem_fun(*this, &MorningSettingsView::redraw));
    redraw();
}

void MorningSettingsView::redraw() {
    redrawing_ = true;
    toggle_->set_active(morning_.enabled());
    const auto [hour, minute] = morning_.hourMinute();
    // Setting a field rewrites its text, which would drop digits being typed into it.
    if (hours_->get_value_as_int() != hour)
        hours_->set_value(hour);
    if (minutes_->get_value_as_int() != minute)
        minutes_->set_value(minute);
    timeRow_->set_visible(morning_.enabled());
    warningRow_->set_visible(morning_.notificationsOff());
    redrawing_ = false;
    if (!morning_.showSettings() && get_visible())
        set_visible(false);
}

void MorningSettingsView::pickTime() {
    morning_.setTime(pickedTime(hours_->get_value_as_int(), minutes_->get_value_as_int(),
                                platform_.clock->now(), platform_.clock->zone()));
}

void MorningSettingsView::dismiss() {
    set_visible(false);
    // Last: the owner may destroy this view as soon as the flag is down.
    morning_.setShowSettings(false);
}

bool MorningSettingsView::keyPressed(guint key, Gdk::ModifierType modifiers) {
    const auto held = modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                                   Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK);
    if (held != Gdk::ModifierType{})
        return false;
    switch (key) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        // A time typed but not yet taken counts.
        hours_->update();
        minutes_->update();
        done_->activate();
        return true;
    case GDK_KEY_Escape:
        dismiss();
        return true;
    default:
        return false;
    }
}

} // namespace halvio::notifications::gtk
