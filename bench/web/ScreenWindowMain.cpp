// The program's web app screen, as shown once signed in, alone in a bare window on in-memory
// ports, loading one business address.
#include "LoadReport.h"
#include "platform/Platform.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/FakeProcessActivity.h"
#include "platform/testing/ManualApplicationActivity.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/RecordingWorkspace.h"
#include "platform/testing/ScriptedHttpClient.h"
#include "session/Session.h"
#include "web/gtk/WebAppScreen.h"

#include <cstdio>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <memory>

using namespace halvio;
using namespace halvio::testing;

// Returns 2 for a missing or unusable address and 1 when the sign-in is refused, each before a
// window exists; after that the loop runs without anything here to quit it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUSINESS-URL\n", argv[0]);
        return 2;
    }
    const auto url = Url::parse(argv[1]);
    // The host is dereferenced below to build the sign-in address, so an address without one has
    // to stop here.
    if (!url || !url->host()) {
        std::fprintf(stderr, "not an address: %s\n", argv[1]);
        return 2;
    }
    // There is no Gtk::Application to set up gtkmm, so both steps are made by hand: GTK itself,
    // then the C++ wrappers on top of it.
    gtk_init();
    Gtk::init_gtkmm_internals();

    auto queue = std::make_shared<GlibMainQueue>();
    auto clock = std::make_shared<SystemClock>();
    // Has to precede the screen, which is handed Platform::current(). The notification centre and
    // the HTTP client get the same queue and clock as the platform itself.
    Platform::install(
        Platform{queue, clock, std::make_shared<MemorySecretStore>(), std::make_shared<MemoryDefaults>(),
                 std::make_shared<FakeNotificationCenter>(*queue), std::make_shared<RecordingWebsiteData>(),
                 std::make_shared<ScriptedHttpClient>(*queue, *clock), std::make_shared<RecordingWorkspace>(),
                 std::make_shared<FakeProcessActivity>(), std::make_shared<ManualApplicationActivity>()});
    // The business the address belongs to, as after a sign-in.
    if (!Session::shared().signIn("https://" + *url->host() + "/?key=abcdefghijklmnopqrstuvwx")) {
        std::fprintf(stderr, "sign-in refused for %s\n", argv[1]);
        return 1;
    }

    Gtk::Window window;
    window.set_default_size(1000, 700);
    // A managed widget belongs to its parent once added to the window, so nothing here deletes it.
    auto* screen = Gtk::make_managed<web::gtk::WebAppScreen>(*url, Platform::current());
    // Connected before the main loop runs, since the finish of a load is reported from that loop.
    bench::reportLoads(screen->webView().view());
    window.set_child(*screen);
    window.present();
    // Runs until the driver ends it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
