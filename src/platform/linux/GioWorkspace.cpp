#include "platform/linux/GioWorkspace.h"

#include <gio/gio.h>

namespace halvio {

namespace {

void onLaunched(GObject*, GAsyncResult* result, gpointer) {
    // An address nothing handles, or a handler that fails to start, is not reported to anyone.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error))
        g_clear_error(&error);
}

} // namespace

GioWorkspace::GioWorkspace(std::vector<std::string> keptFromLaunched)
    : keptFromLaunched_(std::move(keptFromLaunched)) {}

void GioWorkspace::open(std::string address) {
    // GIO takes a C string: an address with a NUL in it cannot name what the page meant.
    if (address.find('\0') != std::string::npos)
        return;
    GAppLaunchContext* context = g_app_launch_context_new();
    for (const auto& variable : keptFromLaunched_)
        g_app_launch_context_unsetenv(context, variable.c_str());
    g_app_info_launch_default_for_uri_async(address.c_str(), context, nullptr, &onLaunched, nullptr);
    g_object_unref(context);
}

} // namespace halvio
