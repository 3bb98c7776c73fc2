#pragma once

#include "platform/HttpClient.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>

typedef struct _GMainContext GMainContext;
typedef struct _GTlsDatabase GTlsDatabase;
typedef struct _SoupSession SoupSession;

namespace halvio {

// HTTP through libsoup 3, asynchronous on the GLib main context that was the thread's default when
// the client was made; use it from that thread.
//
// A request's timeout is an inactivity limit kept by our own timer, re-armed by every sign of
// progress (each connection step, headers and body data written, headers and each piece of the body
// read); libsoup's own limit is per session, in whole seconds, and fixed once a connection exists.
// A zero or negative timeout means no limit.
//
// Redirects are not followed (the 3xx is the answer), and a body longer than `bodyLimit` fails the
// request: the replies this program reads are a few kilobytes, and an endless one must not fill
// its memory.
//
// Cancelling the task that awaits `send`, or destroying the client, cancels the request: the task
// resumes on a later turn of the context with TransportFailure::Cancelled, or with the answer if
// it had already come.
class SoupHttpClient final : public HttpClient {
public:
    // `trust`, when given, replaces the system's certificate authorities (a private CA for tests and
    // for a development build against a local service).
    explicit SoupHttpClient(GTlsDatabase* trust = nullptr);
    // A client that trusts only the authorities in `authorityFile` (PEM), for a process that talks
    // to no one else: they also become the process's default, since every new connection is first
    // made with the default before it gets the client's own, and a default of the system's
    // authorities costs some 11 ms of reading them for each connection.
    static std::shared_ptr<SoupHttpClient> trustingOnly(const std::string& authorityFile);
    ~SoupHttpClient() override;
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    static constexpr std::size_t bodyLimit = 8 * 1024 * 1024;

    async::Task<HttpResult> send(HttpRequest request) override;

private:
    class Exchange;
    static void loadSystemTrustAside();
    static async::Task<HttpResult> run(std::unique_ptr<Exchange> exchange, HttpRequest request);

    GMainContext* context_;
    SoupSession* session_;
    std::unordered_set<Exchange*> inFlight_;
};

} // namespace halvio
