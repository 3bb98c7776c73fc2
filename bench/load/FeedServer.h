#pragma once

#include <atomic>
#include <future>
#include <glib.h>
#include <map>
#include <memory>
#include <string>
#include <thread>

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace halvio::bench {

// The business's feeds over HTTPS on the loopback addresses (IPv4 and IPv6 on one port), signed
// by the test CA. It serves from a thread of its own with its own main context, so that its work
// never shows in the turns of the program's main loop. Fixed bodies by path; anything else is 404.
class FeedServer {
public:
    // `certificate` and `key`: PEM files of the server's certificate.
    FeedServer(std::map<std::string, std::string> bodies, const std::string& certificate,
               const std::string& key);
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // 0 when it could not listen.
    guint16 port() const { return port_; }
    // Requests answered on `path` so far.
    long served(const std::string& path) const;
    long bytesServed() const { return bytes_; }
    std::size_t bodySize(const std::string& path) const;

private:
    struct Route {
        std::string body;
        std::atomic<long> served{0};
    };

    void serve(GTlsCertificate* certificate, std::promise<guint16> listening);
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    std::map<std::string, std::unique_ptr<Route>> routes_;
    std::atomic<long> bytes_{0};
    GMainContext* context_;
    GMainLoop* loop_;
    guint16 port_ = 0;
    std::thread thread_;
};

} // namespace halvio::bench
