// The least GTK program with a window of the same size, reporting its first frame.
#include "FirstFrameReport.h"

#include <gtkmm/application.h>

int main(int, char** argv) {
    auto application = Gtk::Application::create("", Gio::Application::Flags::NON_UNIQUE);
    application->signal_activate().connect([&application] {
        auto* window = new Gtk::Window();
        window->set_title("Halvio");
        window->set_default_size(1280, 840);
        halvio::bench::reportFirstFrame(*window);
        application->add_window(*window);
        window->present();
    });
    char* arguments[] = {argv[0], nullptr};
    return application->run(1, arguments);
}
