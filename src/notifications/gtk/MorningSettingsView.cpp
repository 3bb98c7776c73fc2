#include "notifications/gtk/MorningSettingsView.h"

#include "async/Spawn.h"
#include "notifications/MorningSettings.h"
#include "notifier/NotificationPreferences.h"
#include "widgets/gtk/DialogWindow.h"
#include "widgets/gtk/Styles.h"

#include <adwaita.h>
#include <cstdio>
#include <giomm/settingsschemasource.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <utility>

namespace halvio::notifications::gtk {

namespace {

constexpr int inset = 24;

// Wraps within the width the dialog gives it instead of asking for the width of its whole text,
// so that no text widens the dialog.
Gtk::Label* wrappingLabel(const char* text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_wrap(true);
    // Keeps the natural width minimal; the actual width comes from the size request on the content
    // box.
    label->set_max_width_chars(1);
    label->set_xalign(0);
    return label;
}

void labelledBy(Gtk::Widget& widget, Gtk::Widget& label) {
    // The argument list has two ends: the null pointer closes the list of labels, and -1 closes
    // the list of relations.
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   label.gobj(), nullptr, -1);
}

void named(Gtk::Widget& widget, const char* name) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

// A row of a boxed list, as GNOME's settings draw one: its title, and `control` at its end.
Gtk::Widget* listRow(const char* title, Gtk::Widget& control) {
    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), control.gobj());
    return Gtk::manage(Glib::wrap(row));
}

// The desktop's interface settings, or none on a desktop without GNOME's schemas.
Glib::RefPtr<Gio::Settings> desktopInterface() {
    constexpr const char* id = "org.gnome.desktop.interface";
    const auto source = Gio::SettingsSchemaSource::get_default();
    const auto schema = source ? source->lookup(id, true) : nullptr;
    if (!schema || !schema->has_key("clock-format"))
        return {};
    return Gio::Settings::create(id);
}

void describedAs(Gtk::Widget& widget, const char* text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text,
                                   -1);
}

// A clock field: two digits, wrapping round from its last value to 0 like a clock; its buttons
// step by `step`, and any value can be typed.
Gtk::SpinButton* clockField(int last, int step) {
    auto* field =
        Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(0, 0, last, step, 5 * step), 0, 0);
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

    toggle_ = Gtk::make_managed<Gtk::Switch>();
    toggle_->set_valign(Gtk::Align::CENTER);
    named(*toggle_, "Morning summary");
    toggle_->property_active().signal_changed().connect([this] {
        if (!redrawing_)
            morning_.setEnabled(toggle_->get_active());
    });
    auto* switchRow = listRow("Morning summary", *toggle_);
    adw_action_row_set_activatable_widget(ADW_ACTION_ROW(switchRow->gobj()), GTK_WIDGET(toggle_->gobj()));

    hours_ = clockField(23, 1);
    // Any quarter hour in a few clicks, also going back round from 0 (to 55, not 59).
    minutes_ = clockField(59, 5);
    minutes_->signal_wrapped().connect([this] {
        if (minutes_->get_value_as_int() == 59)
            minutes_->set_value(55);
    });
    halfOfDay_ = Gtk::make_managed<Gtk::DropDown>(std::vector<Glib::ustring>{"AM", "PM"});
    halfOfDay_->set_valign(Gtk::Align::CENTER);
    auto* picker = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    picker->add_css_class("time-picker");
    picker->set_valign(Gtk::Align::CENTER);
    picker->set_margin_top(6);
    picker->set_margin_bottom(6);
    picker->append(*hours_);
    auto* colon = Gtk::make_managed<Gtk::Label>(":");
    picker->append(*colon);
    picker->append(*minutes_);
    picker->append(*halfOfDay_);
    for (auto* field : {hours_, minutes_}) {
        field->signal_value_changed().connect([this] {
            if (!redrawing_)
                pickTime();
        });
    }
    halfOfDay_->property_selected().signal_changed().connect([this] {
        if (!redrawing_)
            pickTime();
    });
    named(*picker, "Time");
    // Each field is named for what it holds; the row's title describes them all.
    for (const auto& [field, name] : {std::pair<Gtk::Widget*, const char*>{hours_, "Hours"},
                                      {minutes_, "Minutes"},
                                      {halfOfDay_, "AM or PM"}}) {
        named(*field, name);
        describedAs(*field, "Time");
    }
    timeRow_ = listRow("Time", *picker);

    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_selection_mode(Gtk::SelectionMode::NONE);
    list->add_css_class("boxed-list");
    list->append(*switchRow);
    list->append(*timeRow_);
    content->append(*list);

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
    interface_ = desktopInterface();
    if (interface_)
        interface_->signal_changed("clock-format").connect([this](const Glib::ustring&) {
            followClockFormat();
        });
    followClockFormat();
}

void MorningSettingsView::followClockFormat() {
    hourFormat_ = hourFormatNamed(interface_ ? std::string(interface_->get_string("clock-format")) : "");
    const bool twelve = hourFormat_ == HourFormat::Twelve;
    // The fields change under the time shown, which stays as it is.
    redrawing_ = true;
    hours_->set_range(twelve ? 1 : 0, twelve ? 12 : 23);
    halfOfDay_->set_visible(twelve);
    redrawing_ = false;
    redraw();
}

void MorningSettingsView::redraw() {
    redrawing_ = true;
    toggle_->set_active(morning_.enabled());
    const auto [hour, minute] = morning_.hourMinute();
    const auto shown = shownHour(hour, hourFormat_);
    // Setting a field rewrites its text, which would drop digits being typed into it.
    if (hours_->get_value_as_int() != shown.hour)
        hours_->set_value(shown.hour);
    if (minutes_->get_value_as_int() != minute)
        minutes_->set_value(minute);
    if (halfOfDay_->get_selected() != (shown.pm ? 1u : 0u))
        halfOfDay_->set_selected(shown.pm ? 1 : 0);
    timeRow_->set_visible(morning_.enabled());
    warningRow_->set_visible(morning_.notificationsOff());
    redrawing_ = false;
    if (!morning_.showSettings() && get_visible())
        set_visible(false);
}

void MorningSettingsView::pickTime() {
    const ShownHour shown{hours_->get_value_as_int(), halfOfDay_->get_selected() == 1};
    morning_.setTime(pickedTime(hourOfDay(shown, hourFormat_), minutes_->get_value_as_int(),
                                platform_.clock->now(), platform_.clock->zone()));
}

void MorningSettingsView::dismiss() {
    // Hidden before the flag changes, because lowering it emits the signal that runs redraw() on
    // this same view.
    set_visible(false);
    // Last: the owner may destroy this view as soon as the flag is down.
    morning_.setShowSettings(false);
}

bool MorningSettingsView::keyPressed(guint key, Gdk::ModifierType modifiers) {
    // Shift and the lock keys are not in the mask, so Shift+Return still means "Done", while
    // Ctrl+Return is passed on.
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
        // Runs after both updates, which may store a new time through pickTime(). Typing 7 over
        // the hour and pressing Return therefore saves 7 before the click handler dismisses the
        // dialog.
        done_->activate();
        return true;
    case GDK_KEY_Escape:
        dismiss();
        return true;
    default:
        // Other keys go on to the focused widget, so digits and Tab keep working despite the
        // capture phase.
        return false;
    }
}

} // namespace halvio::notifications::gtk
