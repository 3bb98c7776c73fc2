#include "web/gtk/WebKitWebsiteData.h"

#include <memory>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

namespace {

void onCleared(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
    // A failed clear is not reported: the caller goes on either way, as after a removal.
    GError* error = nullptr;
    if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error))
        g_clear_error(&error);
    if (*then)
        (*then)();
}

} // namespace

void WebKitWebsiteData::removeAll(std::function<void()> then) {
    WebKitWebsiteDataManager* manager =
        webkit_network_session_get_website_data_manager(webkit_network_session_get_default());
    // A time span of 0 removes the data of all time, not only of the last moments.
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, &onCleared,
                                      new std::function<void()>(std::move(then)));
}

} // namespace halvio::web::gtk
