#pragma once

#include "app/gtk/RootView.h"
#include "platform/Platform.h"

#include <gtkmm/applicationwindow.h>

namespace halvio::app::gtk {

// The program's one window, titled "Halvio". It comes back at the size and maximised state it
// had when the program last closed it.
class MainWindow : public Gtk::ApplicationWindow {
public:
    MainWindow(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform);

    RootView& root() { return root_; }
    // Keeps the size and maximised state for the next run.
    void saveState();

private:
    Platform platform_;
    RootView root_;
};

} // namespace halvio::app::gtk
