#pragma once

#include <glib.h>
#include <libsoup/soup.h>
#include <string>

namespace halvio::bench {

// Plain HTTP on the loopback addresses (IPv4 and, when free, IPv6 on the same port), answering
// "/" with one page and anything else with 404. Serves while the GLib main context runs.
class PageServer {
public:
    explicit PageServer(std::string page);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // 0 when it could not listen.
    guint16 port() const { return port_; }
    std::size_t pageSize() const { return page_.size(); }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    std::string page_;
    SoupServer* server_;
    guint16 port_ = 0;
};

} // namespace halvio::bench
