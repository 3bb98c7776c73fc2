#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/signal.h>

namespace halvio::web::gtk {

// Shown over the web view while the business cannot be reached.
class OfflineCard : public Gtk::Box {
public:
    OfflineCard();
    sigc::signal<void()>& signalTryAgain() { return tryAgain_; }
    Gtk::Button& tryAgainButton() { return button_; }

private:
    Gtk::Button button_;
    sigc::signal<void()> tryAgain_;
};

} // namespace halvio::web::gtk
