#include "app/ProgramArguments.h"
#include "app/gtk/DesktopPlatform.h"
#include "app/gtk/HalvioApplication.h"
#include "platform/linux/HeapTrimming.h"
#include "web/gtk/EngineSettings.h"

#include <glib.h>

int main(int argc, char* argv[]) {
    halvio::trimFreedHeapPromptly();
    halvio::app::ProgramArguments arguments(argc, argv);
    // The web engine's stored data and caches go in folders named after the program.
    g_set_prgname("halvio");
    g_set_application_name("Halvio");
    // GTK opens the display with the application object.
    halvio::web::gtk::configureEngineBeforeDisplay();
    auto application = halvio::app::gtk::makeDesktopApplication();
    return application->run(arguments.count(), arguments.values());
}
