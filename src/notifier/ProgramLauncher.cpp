/*
 * Brings up the program by one of two routes. An ordinary desktop entry is launched with the token
 * in the new process's environment, while a missing entry, or one marked DBusActivatable, leads to
 * a bus call that carries the token in its platform data. Both routes only log a failure, so the
 * caller of open learns nothing of the outcome.
 */
#include "notifier/ProgramLauncher.h"

#include "notifier/NotifierBuildSettings.h"
#include "platform/BuildSettings.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace halvio::notifier {

namespace {

// Takes over the error and frees it; callers must not use it afterwards.
void logFailure(const char* what, GError* error) {
    // The error names the program and the failure only.
    g_warning("Could not open the program (%s): %s", what, error->message);
    g_error_free(error);
}

// Uses no user data, so the reply may arrive after the launcher is gone. The reply is owned here
// and must be released although its content is not used.
void onActivated(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
        g_variant_unref(reply);
    else
        logFailure("activation", error);
}

} // namespace

ProgramLauncher::ProgramLauncher(GDBusConnection* bus) : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {}

ProgramLauncher::~ProgramLauncher() {
    g_object_unref(bus_);
}

void ProgramLauncher::open(const std::string& activationToken) const {
    const std::string desktopId = std::string(build::applicationId) + ".desktop";
    GDesktopAppInfo* entry = g_desktop_app_info_new(desktopId.c_str());
    // A D-Bus activatable entry is activated by its id, which also carries the token.
    if (entry == nullptr || g_desktop_app_info_get_boolean(entry, "DBusActivatable")) {
        if (entry != nullptr)
            g_object_unref(entry);
        activateOnBus(activationToken);
        return;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    if (!activationToken.empty()) {
        // Set on the context, these reach the started program only; the agent's own environment
        // stays as it was.
        g_app_launch_context_setenv(context, "XDG_ACTIVATION_TOKEN", activationToken.c_str());
        g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", activationToken.c_str());
    }
    GError* error = nullptr;
    if (!g_app_info_launch(G_APP_INFO(entry), nullptr, context, &error))
        logFailure("desktop entry", error);
    g_object_unref(context);
    g_object_unref(entry);
}

void ProgramLauncher::activateOnBus(const std::string& activationToken) const {
    GVariantBuilder platformData;
    g_variant_builder_init(&platformData, G_VARIANT_TYPE_VARDICT);
    if (!activationToken.empty()) {
        g_variant_builder_add(&platformData, "{sv}", "activation-token",
                              g_variant_new_string(activationToken.c_str()));
        g_variant_builder_add(&platformData, "{sv}", "desktop-startup-id",
                              g_variant_new_string(activationToken.c_str()));
    }
    const std::string name(build::applicationId);
    const std::string path(build::notifier::applicationObjectPath);
    // g_variant_new consumes the builder and the call takes the floating parameters, so neither is
    // freed here. An empty token leaves an empty dictionary, which is still sent because Activate
    // expects one.
    g_dbus_connection_call(bus_, name.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
                           g_variant_new("(a{sv})", &platformData), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, &onActivated, nullptr);
}

} // namespace halvio::notifier
