#include "notifier/SleepWatch.h"

#include <gio/gio.h>

namespace halvio::notifier {

SleepWatch::SleepWatch(std::function<void()> onWake)
    : onWake_(std::move(onWake)), cancellable_(g_cancellable_new()) {
    // Asynchronous: a system bus that is slow to answer must not hold up the agent's start.
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, &SleepWatch::onBus, this);
}

SleepWatch::~SleepWatch() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (bus_ != nullptr) {
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        g_object_unref(bus_);
    }
}

void SleepWatch::onBus(GObject*, GAsyncResult* result, void* data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
        // Cancelled means the watch is gone: `data` must not be touched.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            g_debug("No system bus, so no word of waking from sleep: %s", error->message);
        g_error_free(error);
        return;
    }
    auto* self = static_cast<SleepWatch*>(data);
    self->bus_ = bus;
    // The shared system bus would end the agent when it closes; the agent only loses this word.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // By name: logind may start, or start again, after the agent.
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SleepWatch::onSignal, self, nullptr);
}

void SleepWatch::onSignal(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, void* self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean goingToSleep = TRUE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    if (!goingToSleep)
        static_cast<SleepWatch*>(self)->onWake_();
}

} // namespace halvio::notifier
