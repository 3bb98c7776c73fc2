// halvio-notifier: delivers the program's scheduled notifications, also while it is closed.

#include "notifier/AgentService.h"
#include "notifier/ClockChangeWatch.h"
#include "notifier/FreedesktopNotifications.h"
#include "notifier/NotifierAgent.h"
#include "notifier/ProgramLauncher.h"
#include "notifier/SleepWatch.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <memory>

namespace {

// Keeping the source installed means a repeated signal comes here too.
gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main() {
    using namespace halvio;
    g_set_prgname("halvio-notifier");

    GError* error = nullptr;
    // This reference to the shared connection is held until the end of main, since the objects
    // below use the bare pointer.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_printerr("halvio-notifier: no session bus: %s\n", error->message);
        g_error_free(error);
        return 1;
    }

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // GLib calls the handler from the main loop, not in signal context, so it may call ordinary
    // GLib functions.
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(SIGINT, &quit, loop);
    int status = 0;
    {
        // The inner block destroys everything built on the bus and the loop before both are
        // released below.
        GlibMainQueue queue;
        SystemClock clock;
        notifier::ProgramLauncher launcher(bus);
        auto sender = std::make_shared<notifier::FreedesktopNotifications>(
            bus, [&launcher](std::string token) { launcher.open(token); });
        auto store =
            std::make_shared<notifier::NotificationStore>(notifier::NotificationStore::defaultPath());
        auto agent = std::make_shared<notifier::NotifierAgent>(queue, clock, store, sender);
        // Both watches stay empty until the name is owned. They are declared before the service
        // because its callback fills them by reference.
        std::unique_ptr<notifier::SleepWatch> sleepWatch;
        std::unique_ptr<notifier::ClockChangeWatch> clockWatch;
        notifier::AgentService service(
            bus, [&agent] { agent->storeChanged(); },
            [&agent, &sleepWatch, &clockWatch, loop](bool owned) {
                // Without the name another agent delivers; two would deliver twice.
                if (owned) {
                    // The look is only posted here, so when clockWatched() follows in this same
                    // callback, its request merges with this one and the first sleep may already
                    // last up to thirty minutes.
                    agent->start();
                    sleepWatch = std::make_unique<notifier::SleepWatch>([&agent] { agent->woke(); });
                    clockWatch =
                        std::make_unique<notifier::ClockChangeWatch>([&agent] { agent->clockChanged(); });
                    // Otherwise the agent keeps its one-minute limit and notices clock changes by
                    // itself.
                    if (clockWatch->watchesClock())
                        agent->clockWatched();
                } else {
                    // Status stays 0, so not owning the name ends the process as a normal exit,
                    // unlike a failed export.
                    g_main_loop_quit(loop);
                }
            });
        if (service.exported())
            g_main_loop_run(loop);
        else
            status = 1;
        // The agent and its deliveries go before the queue that runs them.
        agent.reset();
    }
    g_main_loop_unref(loop);
    g_object_unref(bus);
    return status;
}
