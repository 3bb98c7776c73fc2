#include "notifier/AgentLink.h"

#include "notifier/NotifierBuildSettings.h"

#include <gio/gio.h>
#include <memory>

namespace halvio::notifier {

namespace {

struct Call {
    std::string fallbackPath;
    bool start;
};

void startFromPath(const std::string& path) {
    if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE))
        return;
    gchar* argv[] = {const_cast<gchar*>(path.c_str()), nullptr};
    GError* error = nullptr;
    // Spawned without keeping the child, so it outlives the program; from "/" so it holds no
    // folder of ours.
    if (!g_spawn_async("/", argv, nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, nullptr, &error)) {
        g_warning("Could not start the notification agent: %s", error->message);
        g_error_free(error);
    }
}

void onReloaded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
        g_variant_unref(reply);
        return;
    }
    g_error_free(error);
    // Not running, and the bus could not start it (no activation file, or an outdated one). A
    // second agent started by mistake gives up at once: the name is taken.
    if (call->start)
        startFromPath(call->fallbackPath);
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    // Without a session bus no agent could own its name.
    if (bus == nullptr)
        return;
    const std::string name(build::notifier::busName);
    const std::string path(build::notifier::objectPath);
    const std::string interface(build::notifier::interfaceName);
    const auto flags = call->start ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START;
    g_dbus_connection_call(bus, name.c_str(), path.c_str(), interface.c_str(), "Reload", nullptr, nullptr,
                           flags, -1, nullptr, &onReloaded, call.release());
    g_object_unref(bus);
}

} // namespace

AgentLink::AgentLink(std::string fallbackPath) : fallbackPath_(std::move(fallbackPath)) {}

void AgentLink::storeChanged(bool startIfStopped) const {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &onBus, new Call{fallbackPath_, startIfStopped});
}

} // namespace halvio::notifier
