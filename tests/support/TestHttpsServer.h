/*
 * Runs a libsoup HTTPS server inside the test's own process, so client code can be tried over real
 * TLS without a network. Requests are served while the test iterates the main loop; a test that
 * blocks gets no answer. `handle` first copies a request into `received`, then picks one of the
 * special paths or looks the path up in `replies`, with 404 for an unknown one. Answers that are
 * held back or sent in pieces keep references and timers in the server object, and its destructor
 * releases them. Fill `replies` before sending a request and read `received` after it.
 */
#pragma once

#include "platform/HttpClient.h"

#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvio::testing {

// Checked in, made by make-certificates.sh; found from this file so no build setting is needed.
inline const std::filesystem::path tlsFolder =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "tls";

// Builds the path without looking for the file; a missing one shows up later as the "certificate"
// failure of the `TestServer` constructor.
inline std::string tlsFile(const char* name) {
    return (tlsFolder / name).string();
}

// The sizes are compared first because a view need not end in a zero and the comparison is bounded
// by `a`: without that check "Content" would equal "Content-Type".
inline bool equalNames(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The values of header `name`, compared without regard to case.
inline std::vector<std::string> valuesOf(const std::vector<halvio::HttpHeader>& headers,
                                         std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        // A header sent twice gives two values in the order received; an absent one gives an empty
        // list.
        if (equalNames(key, name))
            values.push_back(value);
    }
    return values;
}

// The caller owns the returned address and must unref it. The socket address keeps its own
// reference to the inner address, so that one is dropped here.
inline GSocketAddress* loopbackAddress(guint16 port) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    g_object_unref(loopback);
    return address;
}

// An HTTPS server on 127.0.0.1 answering from a table; "/hang" never answers, "/trickle" sends
// its body in pieces, 100 ms apart, and "/flood" sends `floodBytes` of JSON white space in chunks
// as fast as the client takes them, with no length announced.
class TestServer {
public:
    // What `replies` gives for one path. The body goes out only when `contentType` is set: with an
    // empty one the client gets the status and the headers, whatever `body` holds.
    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
        std::vector<halvio::HttpHeader> headers;
    };
    // Copies of a request's parts, so a test can still read them after libsoup has let the message
    // go.
    struct Received {
        std::string method;
        std::string path;
        std::vector<halvio::HttpHeader> headers;
        std::string body;
    };
    // The whole body is "piece 0;" to "piece 5;", 6 times 8 = 48 bytes, complete about 600 ms
    // after the request.
    static constexpr int tricklePieces = 6;
    static constexpr std::size_t floodPiece = 256 * 1024;
    // 256 pieces of 256 KiB make 64 MiB. It must stay a whole multiple of `floodPiece`, because
    // `floodMore` ends the body when its count equals this number exactly.
    static constexpr std::size_t floodBytes = 256 * floodPiece;

    // `port` 0 takes any free port.
    TestServer(const std::string& certificate, const std::string& key, guint16 port = 0) {
        GError* error = nullptr;
        GTlsCertificate* tls = g_tls_certificate_new_from_files(certificate.c_str(), key.c_str(), &error);
        // A constructor cannot use gtest's fatal assertions, so a failure is recorded and
        // construction stops early, with `server_` null and the port 0.
        if (tls == nullptr) {
            ADD_FAILURE() << "certificate: " << error->message;
            g_error_free(error);
            return;
        }
        server_ = soup_server_new("tls-certificate", tls, nullptr);
        g_object_unref(tls);
        // A null path makes this the handler for all paths. libsoup keeps `this`, so the object
        // must stay where it is.
        soup_server_add_handler(server_, nullptr, &TestServer::handle, this, nullptr);
        GSocketAddress* address = loopbackAddress(port);
        const bool listening = soup_server_listen(server_, address, SOUP_SERVER_LISTEN_HTTPS, &error);
        g_object_unref(address);
        if (!listening) {
            ADD_FAILURE() << "listen: " << error->message;
            g_error_free(error);
            return;
        }
        // Not soup_server_get_uris: libsoup 3.2 leaks an address in it.
        GSList* listeners = soup_server_get_listeners(server_);
        // With port 0 the system chooses the number while binding, so it is read back from the
        // listening socket.
        GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
        port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
        // Frees the list alone; the sockets in it belong to the server.
        g_slist_free(listeners);
    }

    ~TestServer() {
        for (auto& trickle : trickles_) {
            // A zero source means the last piece was sent and GLib has already removed the timer.
            // A live timer must go before its `Trickle` is destroyed, since it holds a plain
            // pointer to it.
            if (trickle->source != 0)
                g_source_remove(trickle->source);
            g_object_unref(trickle->message);
        }
        for (SoupServerMessage* message : held_)
            g_object_unref(message);
        // Null when the certificate could not be read.
        if (server_ != nullptr) {
            soup_server_disconnect(server_);
            g_object_unref(server_);
        }
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    guint16 port() const { return port_; }
    // The paths asked for, in order.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& request : received)
            all.push_back(request.path);
        return all;
    }

    // Looked up by exact path when a request arrives, so a test may change an answer between two
    // requests.
    std::map<std::string, Reply> replies;
    std::vector<Received> received;

private:
    // State of one "/trickle" answer. Each lives behind a `unique_ptr`, so the address its timer
    // holds stays valid when the vector grows.
    struct Trickle {
        SoupServerMessage* message;
        int sent = 0;
        guint source = 0;
    };

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer data) {
        auto* self = static_cast<TestServer*>(data);
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        Received request{soup_server_message_get_method(message), path, {}, {}};
        // A request without a body may have null data. The length is passed on, so zero bytes
        // inside a body are kept.
        request.body.assign(body->data ? body->data : "", static_cast<std::size_t>(body->length));
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value))
            request.headers.emplace_back(name, value);
        self->received.push_back(std::move(request));

        if (std::string_view{path} == "/hang") {
            // Pausing stops libsoup from answering when the handler returns; the extra reference
            // keeps the message alive until the destructor.
            self->held_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
            soup_server_message_pause(message);
            return;
        }
        if (std::string_view{path} == "/trickle") {
            soup_server_message_set_status(message, 200, nullptr);
            soup_message_headers_set_encoding(soup_server_message_get_response_headers(message),
                                              SOUP_ENCODING_CHUNKED);
            soup_server_message_pause(message);
            auto& trickle = *self->trickles_.emplace_back(
                std::make_unique<Trickle>(Trickle{SOUP_SERVER_MESSAGE(g_object_ref(message))}));
            trickle.source = g_timeout_add(100, &TestServer::tick, &trickle);
            return;
        }
        if (std::string_view{path} == "/flood") {
            soup_server_message_set_status(message, 200, nullptr);
            SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
            soup_message_headers_set_content_type(headers, "application/json", nullptr);
            g_signal_connect(message, "wrote-chunk", G_CALLBACK(&TestServer::floodMore), nullptr);
            // The signal comes after a chunk was written, so the first piece is put in by hand to
            // start the chain.
            floodMore(message, nullptr);
            return;
        }
        const auto found = self->replies.find(path);
        if (found == self->replies.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        const Reply& reply = found->second;
        soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
        // Appended, not replaced, so a reply can carry the same header name twice.
        for (const auto& [key, text] : reply.headers)
            soup_message_headers_append(soup_server_message_get_response_headers(message), key.c_str(),
                                        text.c_str());
        if (!reply.contentType.empty())
            soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY,
                                             reply.body.data(), reply.body.size());
    }

    // The next piece each time one is written; the count lives on the message, which ends with it.
    static void floodMore(SoupServerMessage* message, gpointer) {
        // Shared by all floods and never destroyed before them: SOUP_MEMORY_STATIC makes libsoup
        // keep the pointer without copying.
        static const std::string piece(floodPiece, ' ');
        // A message without the entry yet reads as null, which is 0, so the first call needs no
        // setup.
        auto sent = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(message), "flood-sent"));
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (sent >= floodBytes) {
            if (sent == floodBytes)
                soup_message_body_complete(body);
            // One past the total marks the body as completed, so a later signal does not complete
            // it again.
            g_object_set_data(G_OBJECT(message), "flood-sent", GSIZE_TO_POINTER(floodBytes + 1));
            return;
        }
        soup_message_body_append(body, SOUP_MEMORY_STATIC, piece.data(), piece.size());
        g_object_set_data(G_OBJECT(message), "flood-sent", GSIZE_TO_POINTER(sent + piece.size()));
    }

    static gboolean tick(gpointer data) {
        auto* trickle = static_cast<Trickle*>(data);
        SoupMessageBody* body = soup_server_message_get_response_body(trickle->message);
        const std::string piece = "piece " + std::to_string(trickle->sent++) + ";";
        // Copied, since `piece` ends with this call.
        soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
        const bool last = trickle->sent == tricklePieces;
        if (last) {
            soup_message_body_complete(body);
            // Tells the destructor that there is no timer left to remove.
            trickle->source = 0;
        }
        // Sends the piece just appended; the first time this also undoes the pause made in
        // `handle`.
        soup_server_message_unpause(trickle->message);
        return last ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }

    SoupServer* server_ = nullptr;
    guint16 port_ = 0;
    // Holds one reference for each "/hang" request.
    std::vector<SoupServerMessage*> held_;
    std::vector<std::unique_ptr<Trickle>> trickles_;
};

} // namespace halvio::testing
