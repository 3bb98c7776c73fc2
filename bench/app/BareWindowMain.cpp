// The least GTK program with a window of the same size, reporting its first frame; with
// --adwaita, the least libadwaita program (an AdwApplicationWindow after adw_init), so that what
// libadwaita itself costs shows apart from the program's own work.
#include "FirstFrameReport.h"

#include <adwaita.h>
#include <gtkmm/application.h>
#include <string_view>

int main(int argc, char** argv) {
    const bool adwaita = argc > 1 && std::string_view(argv[1]) == "--adwaita";
    auto application = Gtk::Application::create("", Gio::Application::Flags::NON_UNIQUE);
    application->signal_startup().connect([adwaita] {
        if (adwaita)
            adw_init();
    });
    application->signal_activate().connect([&application, adwaita] {
        auto* window = adwaita ? Glib::wrap(GTK_WINDOW(adw_application_window_new(application->gobj())))
                               : new Gtk::Window();
        window->set_title("Halvio");
        window->set_default_size(1280, 840);
        halvio::bench::reportFirstFrame(*window);
        application->add_window(*window);
        window->present();
    });
    char* arguments[] = {argv[0], nullptr};
    return application->run(1, arguments);
}
