/*
 * Serves one stored page from a handler that libsoup calls on the main context with the object's
 * address as user data; the object must therefore stay in place, and the server is disconnected
 * before the page goes.
 */
#include "PageServer.h"

#include "LoopbackListening.h"

#include <cstring>

namespace halvio::bench {

PageServer::PageServer(std::string page)
    : page_(std::move(page)), server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, nullptr, &PageServer::handle, this, nullptr);
    port_ = listenOnLoopback(server_, static_cast<SoupServerListenOptions>(0), "page server");
}

PageServer::~PageServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void PageServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer self) {
    const auto& page = static_cast<PageServer*>(self)->page_;
    // The path comes without the query, so an address with "/?key=..." gets the page as well.
    if (std::strcmp(path, "/") != 0) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(),
                                     page.size());
}

} // namespace halvio::bench
