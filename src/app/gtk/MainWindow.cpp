#include "app/gtk/MainWindow.h"

#include "app/WindowState.h"

namespace halvio::app::gtk {

MainWindow::MainWindow(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform)
    : Gtk::ApplicationWindow(application), platform_(platform), root_(*this, platform) {
    set_title("Halvio");
    set_show_menubar(true);
    const auto state = WindowState::load(*platform_.defaults);
    set_default_size(state.width, state.height);
    if (state.maximized)
        maximize();
    // The content's minimum; the window adds its own frame around it.
    root_.set_size_request(WindowState::minimumWidth, WindowState::minimumHeight);
    set_child(root_);
    signal_close_request().connect(
        [this] {
            saveState();
            return false;
        },
        false);
}

void MainWindow::saveState() {
    WindowState state;
    // The size to come back to is the one before maximising, which GTK keeps as the default size.
    get_default_size(state.width, state.height);
    state.maximized = is_maximized();
    if (state.width > 0 && state.height > 0)
        state.save(*platform_.defaults);
}

} // namespace halvio::app::gtk
