/*
 * Serves fixed JSON bodies over HTTPS from a thread with its own GLib main context. The
 * constructor fills the routes before it starts the thread, then waits for the port, so the map
 * itself never changes while requests are handled. The handler only raises atomic counters, which
 * the owner may read from another thread at any time. Destruction stops the loop, joins the thread
 * and only then frees the loop and context.
 */
#include "FeedServer.h"

#include "LoopbackListening.h"

#include <cstdio>
#include <libsoup/soup.h>

namespace halvio::bench {

FeedServer::FeedServer(std::map<std::string, std::string> bodies, const std::string& certificate,
                       const std::string& key)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    for (auto& [path, body] : bodies) {
        // A route holds an atomic and so can't be moved or copied; the map keeps it by pointer.
        auto route = std::make_unique<Route>();
        route->body = std::move(body);
        routes_.emplace(path, std::move(route));
    }
    GError* error = nullptr;
    GTlsCertificate* tls = g_tls_certificate_new_from_files(certificate.c_str(), key.c_str(), &error);
    if (tls == nullptr) {
        std::fprintf(stderr, "feed server certificate: %s\n", error->message);
        g_error_free(error);
        // The port stays 0 and no thread exists, which the destructor allows for by testing
        // joinable.
        return;
    }
    std::promise<guint16> listening;
    auto port = listening.get_future();
    thread_ = std::thread(&FeedServer::serve, this, tls, std::move(listening));
    // Blocks until the server thread has tried to listen. That thread must set the promise on
    // failure too, with 0, or this would wait for good.
    port_ = port.get();
}

FeedServer::~FeedServer() {
    if (thread_.joinable()) {
        // Through the server's context: a quit before its loop runs would be lost.
        g_main_context_invoke(
            context_,
            +[](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean{G_SOURCE_REMOVE};
            },
            loop_);
        thread_.join();
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void FeedServer::serve(GTlsCertificate* certificate, std::promise<guint16> listening) {
    // Made the thread's default before the server is set up, so its sources attach to this context
    // and not the program's.
    g_main_context_push_thread_default(context_);
    SoupServer* server = soup_server_new("tls-certificate", certificate, nullptr);
    g_object_unref(certificate);
    // The null path makes this the handler for all paths, so unknown ones reach its own 404
    // branch.
    soup_server_add_handler(server, nullptr, &FeedServer::handle, this, nullptr);
    const guint16 port = listenOnLoopback(server, SOUP_SERVER_LISTEN_HTTPS, "feed server");
    listening.set_value(port);
    if (port != 0)
        g_main_loop_run(loop_);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_context_pop_thread_default(context_);
}

long FeedServer::served(const std::string& path) const {
    const auto found = routes_.find(path);
    return found == routes_.end() ? 0 : found->second->served.load();
}

std::size_t FeedServer::bodySize(const std::string& path) const {
    const auto found = routes_.find(path);
    return found == routes_.end() ? 0 : found->second->body.size();
}

void FeedServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer data) {
    auto* self = static_cast<FeedServer*>(data);
    const auto found = self->routes_.find(path);
    if (found == self->routes_.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    auto& route = *found->second;
    ++route.served;
    self->bytes_ += static_cast<long>(route.body.size());
    soup_server_message_set_status(message, 200, nullptr);
    // The body outlives the server, so it is sent without a copy.
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_STATIC, route.body.data(),
                                     route.body.size());
}

} // namespace halvio::bench
