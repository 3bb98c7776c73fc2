#include "PageServer.h"

#include <cstdio>
#include <cstring>

namespace halvio::bench {

namespace {

bool listenOn(SoupServer* server, GSocketFamily family, guint16 port) {
    GInetAddress* loopback = g_inet_address_new_loopback(family);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    GError* error = nullptr;
    const bool listening =
        soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
    if (!listening) {
        std::fprintf(stderr, "page server: %s\n", error->message);
        g_error_free(error);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    return listening;
}

} // namespace

PageServer::PageServer(std::string page)
    : page_(std::move(page)), server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, nullptr, &PageServer::handle, this, nullptr);
    if (!listenOn(server_, G_SOCKET_FAMILY_IPV4, 0))
        return;
    GSList* listeners = soup_server_get_listeners(server_);
    GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_slist_free(listeners);
    // The page's host name also resolves to ::1, which a client may try first.
    listenOn(server_, G_SOCKET_FAMILY_IPV6, port_);
}

PageServer::~PageServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void PageServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer self) {
    const auto& page = static_cast<PageServer*>(self)->page_;
    if (std::strcmp(path, "/") != 0) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(),
                                     page.size());
}

} // namespace halvio::bench
