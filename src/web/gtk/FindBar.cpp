/*
 * Drives WebKit's find controller from a GTK search bar. Text changes go through search(), steps
 * through findNext() and findPrevious(); the controller answers later by signals, which update
 * state_. Each change of state_ is followed by redraw(), which derives the count, the error look
 * and the buttons from it. Closing, however it comes about, ends in closed(), which resets the
 * search and hands the keyboard to the page.
 */
#include "web/gtk/FindBar.h"

#include <gtkmm/eventcontrollerkey.h>
#include <string>

namespace halvio::web::gtk {

namespace {

// Shared by the search and the count, so that the number shown is of the same matches the search
// steps through.
constexpr guint32 findOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

void nameForScreenReaders(Gtk::Widget& widget, const char* name) {
    // The -1 ends the list of property and value pairs.
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

void setUpStep(Gtk::Button& button, const char* icon, const char* name) {
    button.set_icon_name(icon);
    button.set_tooltip_text(name);
    nameForScreenReaders(button, name);
    // The keyboard stays in the field while stepping with the mouse.
    button.set_focus_on_click(false);
}

// The search bar's own close button, under `widget` but outside the bar's content.
void nameCloseButtonsIn(GtkWidget* widget, GtkWidget* content) {
    // The bar's own content is skipped whole, or the previous and next buttons in it would be
    // renamed "Close" as well.
    if (widget == content)
        return;
    if (GTK_IS_BUTTON(widget)) {
        gtk_widget_set_tooltip_text(widget, "Close");
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, "Close", -1);
        return;
    }
    for (auto* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child))
        nameCloseButtonsIn(child, content);
}

} // namespace

// view_ is declared before finder_ and so is set first. The controller belongs to the view, and
// the reference taken here keeps both valid for the bar's life.
FindBar::FindBar(WebKitWebView* view)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), finder_(webkit_web_view_get_find_controller(view_)),
      content_(Gtk::Orientation::HORIZONTAL, 6), steps_(Gtk::Orientation::HORIZONTAL) {
    add_css_class("find-bar");
    // gtkmm 4.8's setter asks for a Gtk::Entry, which a search entry is not.
    entry_.property_placeholder_text() = "Find in page";
    nameForScreenReaders(entry_, "Find in page");
    entry_.set_hexpand(true);
    entry_.set_width_chars(28);
    setUpStep(previous_, "go-up-symbolic", "Previous match");
    setUpStep(next_, "go-down-symbolic", "Next match");
    steps_.add_css_class("linked");
    steps_.append(previous_);
    steps_.append(next_);
    matches_.add_css_class("dim-label");
    matches_.add_css_class("find-matches");
    // Digits of equal width, so the text does not jitter as the count changes.
    matches_.add_css_class("numeric");
    // Room for "No results" and for "10 of 10", so the bar keeps its width as the count changes.
    matches_.set_width_chars(10);
    matches_.set_xalign(0);
    content_.append(entry_);
    content_.append(steps_);
    content_.append(matches_);
    set_child(content_);
    // The entry sits inside content_ rather than directly under the bar, so the bar has to be told
    // which entry is its own.
    connect_entry(entry_);
    set_show_close_button(true);
    // GTK 4.8 gives the bar's own close button no name for screen readers.
    nameCloseButtonsIn(GTK_WIDGET(gobj()), GTK_WIDGET(content_.gobj()));

    // The entry sends this signal after a short delay, not on each keystroke; search() therefore
    // has to cope with a text it has already searched.
    entry_.signal_search_changed().connect([this] { search(); });
    previous_.signal_clicked().connect([this] { findPrevious(); });
    next_.signal_clicked().connect([this] { findNext(); });
    // Watching the property catches closeFind(), the close button and Escape alike, so the
    // clean-up is written once.
    property_search_mode_enabled().signal_changed().connect([this] {
        if (!get_search_mode())
            closed();
    });
    // Before the field sees them: Return would only activate it, with or without Shift.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The false connects ahead of the default handler, so that a true result can stop the key
    // there.
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return keyPressed(keyval, state); }, false);
    add_controller(keys);

    // These callbacks are plain C functions and cannot capture, so the bar travels as user data.
    // The destructor finds the handlers again by that same pointer.
    g_signal_connect(finder_, "found-text", G_CALLBACK(+[](WebKitFindController*, guint, gpointer self) {
                         auto* bar = static_cast<FindBar*>(self);
                         bar->state_.found();
                         bar->redraw();
                     }),
                     this);
    g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, gpointer self) {
                         auto* bar = static_cast<FindBar*>(self);
                         bar->state_.notFound();
                         bar->redraw();
                     }),
                     this);
    g_signal_connect(finder_, "counted-matches",
                     G_CALLBACK(+[](WebKitFindController*, guint count, gpointer self) {
                         auto* bar = static_cast<FindBar*>(self);
                         bar->state_.counted(count);
                         bar->redraw();
                     }),
                     this);
    // A page loaded anew has other matches, or none.
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         auto* bar = static_cast<FindBar*>(self);
                         // The field's text is unchanged after a load, so without `again` search()
                         // would return early and leave the old page's count standing.
                         if (event == WEBKIT_LOAD_FINISHED && bar->isOpen())
                             bar->search(true);
                     }),
                     this);
    redraw();
}

// Others may keep the view alive after the bar is gone, so the handlers must go first or they
// would be called with a dead pointer. The reference is dropped last, as finder_ may go with the
// view.
FindBar::~FindBar() {
    g_signal_handlers_disconnect_by_data(finder_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

void FindBar::showFind() {
    set_search_mode(true);
    // The bar empties its field as it closes; it comes back with the text searched last.
    if (entry_.get_text().empty() && !last_.empty()) {
        // The entry reports this change only after its delay. Searching at once shows the matches
        // right away, and the late report then finds the text equal to searched_ and does nothing.
        entry_.set_text(last_);
        search();
    }
    entry_.grab_focus();
    entry_.select_region(0, -1);
}

void FindBar::findNext() {
    if (entry_.get_text().empty())
        return;
    webkit_find_controller_search_next(finder_);
    // The step is counted here because the controller's found-text signal tells how many matches
    // there are, not which one is shown.
    state_.next();
    redraw();
}

void FindBar::findPrevious() {
    if (entry_.get_text().empty())
        return;
    webkit_find_controller_search_previous(finder_);
    state_.previous();
    redraw();
}

void FindBar::closeFind() {
    set_search_mode(false);
}

// With "ab" in searched_, a second report of "ab" stops at the check, while "abc" or `again` goes
// through. Searching the same text twice would only repeat the work and reset the count.
void FindBar::search(bool again) {
    const std::string text = entry_.get_text();
    // The field tells its text a moment after it was searched already.
    if (text == searched_ && !again)
        return;
    searched_ = text;
    if (text.empty()) {
        // Ends the controller's search and takes its highlights off the page. last_ keeps the
        // previous text, so showFind() can still bring it back.
        webkit_find_controller_search_finish(finder_);
        state_.cleared();
    } else {
        last_ = text;
        // Reset before the requests are made, so that their answers are applied to the new search
        // and not to the one before.
        state_.searched();
        webkit_find_controller_search(finder_, text.c_str(), findOptions, FindMatches::countedUpTo);
        // Counting is a request of its own, answered by counted-matches. Both requests share one
        // limit, so a very common text does not have every match counted.
        webkit_find_controller_count_matches(finder_, text.c_str(), findOptions, FindMatches::countedUpTo);
    }
    redraw();
}

void FindBar::redraw() {
    const auto text = state_.text();
    matches_.set_text(text);
    // A screen reader tells the count with the field.
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   text.c_str(), -1);
    if (state_.noResults())
        entry_.add_css_class("error");
    else
        entry_.remove_css_class("error");
    // Stepping stays possible while an answer is still awaited; only an empty field or a search
    // known to have failed turns the buttons off.
    const bool canStep = !entry_.get_text().empty() && !state_.noResults();
    previous_.set_sensitive(canStep);
    next_.set_sensitive(canStep);
}

void FindBar::closed() {
    webkit_find_controller_search_finish(finder_);
    // Forgotten because the highlights are gone: if the bar reopens with the same text, search()
    // must not take it for already searched.
    searched_.clear();
    state_.cleared();
    redraw();
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Returns true to consume the key, which happens for Return even when the field is empty and the
// step does nothing.
bool FindBar::keyPressed(guint keyval, Gdk::ModifierType state) {
    // Keeps only these four modifiers, so that Caps Lock or Num Lock being on does not defeat the
    // comparisons below.
    const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                    Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
    const bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
    const auto others = modifiers & ~Gdk::ModifierType::SHIFT_MASK;
    const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
    // Shift turns the key value into a capital G, hence the lowering. Ctrl+Shift+G gives g with
    // only Control left in `others`, and `shift` then picks the previous match.
    const bool controlG =
        gdk_keyval_to_lower(keyval) == GDK_KEY_g && others == Gdk::ModifierType::CONTROL_MASK;
    if (!(enter && others == Gdk::ModifierType{}) && !controlG)
        return false;
    if (shift)
        findPrevious();
    else
        findNext();
    return true;
}

} // namespace halvio::web::gtk
