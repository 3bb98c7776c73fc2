/*
 * Exports one object with a single Reload method on the given bus and competes for the agent's
 * name. GDBus reports calls and name changes to the free functions here, which reach the owner's
 * callbacks through plain pointers to members of the service. The service must therefore stay at
 * one address until its destructor has given up the name and the object.
 */
#include "notifier/AgentService.h"

#include "notifier/NotifierBuildSettings.h"

#include <gio/gio.h>
#include <string>

namespace halvio::notifier {

namespace {

GDBusNodeInfo* interfaceInfo() {
    // Parsed once, at the first call, and kept for the rest of the process, so the pointer given
    // to GDBus stays valid.
    static GDBusNodeInfo* info = [] {
        const std::string xml = "<node><interface name='" + std::string(build::notifier::interfaceName) +
                                "'><method name='Reload'/></interface></node>";
        return g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    }();
    return info;
}

// The reload callback has returned before the empty reply goes out. Replying uses up the
// invocation, so it must not be touched afterwards.
void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                  GDBusMethodInvocation* invocation, gpointer data) {
    if (g_str_equal(method, "Reload"))
        (*static_cast<std::function<void()>*>(data))();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable vtable = {&onMethodCall, nullptr, nullptr, {}};

void onNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
    (*static_cast<std::function<void(bool)>*>(data))(true);
}

void onNameLost(GDBusConnection*, const gchar*, gpointer data) {
    (*static_cast<std::function<void(bool)>*>(data))(false);
}

} // namespace

AgentService::AgentService(GDBusConnection* bus, std::function<void()> onReload,
                           std::function<void(bool)> onOwnership)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), onReload_(std::move(onReload)),
      onOwnership_(std::move(onOwnership)) {
    // On the bus before the name is ours: the call that made the bus start us is delivered as
    // soon as we own the name.
    const std::string path(build::notifier::objectPath);
    registration_ = g_dbus_connection_register_object(bus_, path.c_str(), interfaceInfo()->interfaces[0],
                                                      &vtable, &onReload_, nullptr, nullptr);
    const std::string name(build::notifier::busName);
    // Without queueing, a name that is already taken is reported as lost instead of leaving this
    // agent waiting in line.
    ownership_ = g_bus_own_name_on_connection(bus_, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                              &onNameAcquired, &onNameLost, &onOwnership_, nullptr);
}

AgentService::~AgentService() {
    g_bus_unown_name(ownership_);
    if (registration_)
        g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
}

} // namespace halvio::notifier
