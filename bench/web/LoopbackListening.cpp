/*
 * Opens a server on the loopback addresses in two steps: port 0 lets the system choose a free IPv4
 * port, which is read back from the bound socket and then requested for IPv6. Without IPv4 the
 * result is 0 and IPv6 isn't tried.
 */
#include "LoopbackListening.h"

#include <cstdio>

namespace halvio::bench {

namespace {

bool listenOn(SoupServer* server, GSocketFamily family, guint16 port, SoupServerListenOptions options,
              const char* who) {
    GInetAddress* loopback = g_inet_address_new_loopback(family);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    GError* error = nullptr;
    const bool listening = soup_server_listen(server, address, options, &error);
    if (!listening) {
        std::fprintf(stderr, "%s: %s\n", who, error->message);
        g_error_free(error);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    return listening;
}

} // namespace

guint16 listenOnLoopback(SoupServer* server, SoupServerListenOptions options, const char* who) {
    if (!listenOn(server, G_SOCKET_FAMILY_IPV4, 0, options, who))
        return 0;
    GSList* listeners = soup_server_get_listeners(server);
    GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
    const guint16 port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    // Frees only the list; the sockets in it belong to the server.
    g_slist_free(listeners);
    // The result is ignored: without IPv6 the server still answers on IPv4.
    listenOn(server, G_SOCKET_FAMILY_IPV6, port, options, who);
    return port;
}

} // namespace halvio::bench
