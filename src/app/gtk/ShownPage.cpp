/*
 * Finds the active window and, if it is a MainWindow, the screen that window is showing.
 */
#include "app/gtk/ShownPage.h"

#include "app/gtk/MainWindow.h"

namespace halvio::app::gtk {

ShownPage ShownPage::in(Gtk::Application& application) {
    ShownPage shown;
    shown.window = application.get_active_window();
    // Casting a null window gives null, so with no active window both members stay null.
    if (auto* main = dynamic_cast<MainWindow*>(shown.window))
        shown.mainScreen = main->root().screen();
    return shown;
}

} // namespace halvio::app::gtk
