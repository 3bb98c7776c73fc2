// The program as it starts (the sign-in screen, or the business page for a signed-in user), as
// main() starts it, reporting the main window's first frame.
#include "FirstFrameReport.h"
#include "app/gtk/DesktopPlatform.h"
#include "app/gtk/HalvioApplication.h"
#include "platform/linux/HeapTrimming.h"
#include "web/gtk/EngineSettings.h"

int main(int, char** argv) {
    halvio::trimFreedHeapPromptly();
    g_set_prgname("halvio");
    halvio::web::gtk::configureEngineBeforeDisplay();
    auto application = halvio::app::gtk::makeDesktopApplication();
    application->signal_window_added().connect(
        [](Gtk::Window* window) { halvio::bench::reportFirstFrame(*window); });
    char* arguments[] = {argv[0], nullptr};
    return application->run(1, arguments);
}
