#pragma once

#include <libsoup/soup.h>

namespace halvio::bench {

// Makes `server` listen on a free loopback port, IPv4 and then the same port on IPv6 (host names
// under .localhost also resolve to ::1, which a client may try first). The port, or 0 with the
// reason on standard error, prefixed by `who`.
guint16 listenOnLoopback(SoupServer* server, SoupServerListenOptions options, const char* who);

} // namespace halvio::bench
