#pragma once

#include "web/FindMatches.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>
#include <string>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Find in page: a search bar over a web view that finds as the user types, case-insensitively
// and wrapping at the end, and says which match of how many is shown. Return or Ctrl+G go to the
// next match, Shift+Return or Ctrl+Shift+G to the previous one, Escape closes the bar and gives the
// page its keys back.
class FindBar : public Gtk::SearchBar {
public:
    explicit FindBar(WebKitWebView* view);
    ~FindBar() override;
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // Opens the bar with the keyboard in its field and the field's text selected, so typing
    // replaces it; a text left from before is searched again.
    void showFind();
    void findNext();
    void findPrevious();
    // Closes the bar: the page loses its highlights and gets the keyboard.
    void closeFind();
    bool isOpen() const { return get_search_mode(); }

    Gtk::SearchEntry& entry() { return entry_; }
    Gtk::Label& matchesLabel() { return matches_; }
    Gtk::Button& previousButton() { return previous_; }
    Gtk::Button& nextButton() { return next_; }

private:
    // Searches the field's text, unless the engine searches it already; `again` after the page
    // changed.
    void search(bool again = false);
    void redraw();
    void closed();
    bool keyPressed(guint keyval, Gdk::ModifierType state);

    WebKitWebView* view_;
    WebKitFindController* finder_;
    Gtk::Box content_;
    Gtk::Box steps_;
    Gtk::SearchEntry entry_;
    Gtk::Button previous_;
    Gtk::Button next_;
    Gtk::Label matches_;
    FindMatches state_;
    std::string searched_;
    std::string last_;
};

} // namespace halvio::web::gtk
