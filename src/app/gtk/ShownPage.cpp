#include "app/gtk/ShownPage.h"

#include "app/gtk/MainWindow.h"
#include "web/gtk/ViewerWindow.h"
#include "web/gtk/WebAppScreen.h"

namespace halvio::app::gtk {

ShownPage ShownPage::in(Gtk::Application& application) {
    ShownPage shown;
    shown.window = application.get_active_window();
    if (auto* main = dynamic_cast<MainWindow*>(shown.window)) {
        if (auto* screen = dynamic_cast<web::gtk::WebAppScreen*>(main->root().screen()))
            shown.page = &screen->pageArea();
    }
    if ((shown.viewer = dynamic_cast<web::gtk::ViewerWindow*>(shown.window)))
        shown.page = &shown.viewer->pageArea();
    return shown;
}

} // namespace halvio::app::gtk
