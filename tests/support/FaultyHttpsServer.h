/*
 * Serves HTTPS over GIO sockets and misbehaves on purpose, so that a client's handling of broken
 * replies can be tested. The constructor binds a free loopback port and starts an accepting
 * thread, unless connections are to be refused; each connection then gets its own thread, which
 * does the TLS handshake, reads the request and sends the reply shaped by the fault. The threads
 * share one mutex, one condition variable and one cancellable, and the destructor uses these to
 * end them before it frees the sockets and the certificate.
 */
#pragma once

#include "support/TestHttpsServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvio::testing {

// An HTTPS server on 127.0.0.1 that answers every request with one reply, spoilt in a chosen
// way. It writes its bytes itself (libsoup's server would not break the protocol) on threads of
// its own, so a slow reply goes on while the test's main loop waits.
class FaultyHttpsServer {
public:
    enum class Fault {
        None,        // the reply, whole
        Refused,     // the port is taken but nothing listens: every connection is refused
        Silent,      // accepts the connection and never says a word, not even TLS
        NoAnswer,    // reads the request and never answers
        Trickle,     // the head, then the body one byte at a time, `trickleGap` apart
        SlowHead,    // the head one byte at a time, `trickleGap` apart, taking 2 s in all
        ServerError, // status 500 with a proxy's HTML page
        Garbage,     // status 200 with bytes of no format at all
        Huge,        // status 200 with a 10 MB JSON array
        EndsEarly,   // the reply's body, but its head promises more, then the connection closes
    };
    // Sets the pace of both byte-wise faults: a body of 200 bytes takes about 3 s to arrive.
    static constexpr std::chrono::milliseconds trickleGap{15};
    static constexpr std::size_t hugeSize = 10 * 1000 * 1000;

    // A failed set-up is reported as a test failure and leaves the port at 0 with no thread
    // running. The destructor copes with that half-built state, since it checks each resource
    // before releasing it.
    FaultyHttpsServer(Fault fault, std::string body) : fault_(fault), body_(std::move(body)) {
        GError* error = nullptr;
        certificate_ = g_tls_certificate_new_from_files(tlsFile("server.pem").c_str(),
                                                        tlsFile("server-key.pem").c_str(), &error);
        if (certificate_ == nullptr) {
            ADD_FAILURE() << "certificate: " << error->message;
            g_error_free(error);
            return;
        }
        listener_ = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
        // Port 0 lets the system pick a free port, so servers in parallel tests don't collide. The
        // chosen number is read back below.
        GSocketAddress* address = loopbackAddress(0);
        const bool bound = listener_ != nullptr && g_socket_bind(listener_, address, FALSE, &error);
        g_object_unref(address);
        // For Refused the socket is bound but never listens: the port stays reserved, and the
        // system turns connections away.
        if (!bound || (fault != Fault::Refused && !g_socket_listen(listener_, &error))) {
            ADD_FAILURE() << "listen: " << (error != nullptr ? error->message : "no socket");
            g_clear_error(&error);
            return;
        }
        GSocketAddress* local = g_socket_get_local_address(listener_, nullptr);
        port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
        g_object_unref(local);
        if (fault != Fault::Refused)
            acceptor_ = std::thread([this] { acceptAll(); });
    }

    // The order matters. The flag is set under the mutex so that a thread about to wait can't miss
    // the wake-up; the condition variable ends the waits and the cancellable ends blocking socket
    // calls. The accepting thread is joined first, because it is the one that adds to
    // `connections_`. The mutex must be free during the joins, as the threads take it to finish.
    ~FaultyHttpsServer() {
        {
            std::lock_guard lock{mutex_};
            stopping_ = true;
        }
        stop_.notify_all();
        g_cancellable_cancel(cancellable_);
        if (acceptor_.joinable())
            acceptor_.join();
        // No thread is started any more; those running end at their next cancellable step.
        for (std::thread& connection : connections_)
            connection.join();
        if (listener_ != nullptr) {
            g_socket_close(listener_, nullptr);
            g_object_unref(listener_);
        }
        if (certificate_ != nullptr)
            g_object_unref(certificate_);
        g_object_unref(cancellable_);
    }

    FaultyHttpsServer(const FaultyHttpsServer&) = delete;
    FaultyHttpsServer& operator=(const FaultyHttpsServer&) = delete;

    guint16 port() const { return port_; }
    // Connections taken, and request heads read whole (request line first).
    int accepted() const { return accepted_.load(); }
    // Returns a copy, because connection threads may append while the test looks at the result.
    std::vector<std::string> requests() const {
        std::lock_guard lock{mutex_};
        return requests_;
    }

private:
    void acceptAll() {
        for (;;) {
            // Blocks until a client connects. Cancelling or a socket error gives null, which ends
            // the accepting thread.
            GSocket* socket = g_socket_accept(listener_, cancellable_, nullptr);
            if (socket == nullptr)
                return;
            // Counted before the handshake, so connections that never send a request are included.
            ++accepted_;
            std::lock_guard lock{mutex_};
            // Checked under the same lock that the destructor takes to set the flag, so no
            // connection thread is started after stopping has begun.
            if (stopping_) {
                g_object_unref(socket);
                return;
            }
            connections_.emplace_back([this, socket] { serve(socket); });
        }
    }

    void serve(GSocket* socket) {
        GSocketConnection* connection = g_socket_connection_factory_create_connection(socket);
        // The connection object holds its own reference, so the one from accept is dropped here.
        g_object_unref(socket);
        if (fault_ == Fault::Silent) {
            // Keeps the TCP connection open without a byte sent until the destructor runs; the
            // client has to give up by itself.
            waitForStop();
        } else if (GIOStream* tls =
                       g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr)) {
            if (g_tls_connection_handshake(G_TLS_CONNECTION(tls), cancellable_, nullptr) &&
                readRequest(tls)) {
                answer(g_io_stream_get_output_stream(tls));
                g_io_stream_close(tls, cancellable_, nullptr);
            }
            g_object_unref(tls);
        }
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
    }

    // The request head, and as much body as it announces.
    bool readRequest(GIOStream* tls) {
        // Returns false if the client closes, an error occurs or the server stops before the
        // request is complete; then nothing is recorded and no answer is sent.
        GInputStream* in = g_io_stream_get_input_stream(tls);
        std::string received;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos) {
            const gssize got = g_input_stream_read(in, buffer, sizeof buffer, cancellable_, nullptr);
            if (got <= 0)
                return false;
            received.append(buffer, static_cast<std::size_t>(got));
            headEnd = received.find("\r\n\r\n");
        }
        std::string head = received.substr(0, headEnd);
        std::size_t length = 0;
        // Two spellings are looked for; with neither present the length stays 0 and no body is
        // awaited. The number parser skips the space after the colon and stops at the line's end.
        for (std::string_view name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
            if (const auto at = head.find(name); at != std::string::npos)
                length = std::stoul(head.substr(at + name.size()));
        }
        // The 4 is the blank line's "\r\n\r\n". With the head ending at 120 and a length of 20,
        // reading goes on until 144 bytes are in. Part of the body may have come with the head.
        while (received.size() < headEnd + 4 + length) {
            const gssize got = g_input_stream_read(in, buffer, sizeof buffer, cancellable_, nullptr);
            if (got <= 0)
                return false;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        // Recorded before the answer is written, so a test that has received the reply finds its
        // request in the list.
        std::lock_guard lock{mutex_};
        requests_.push_back(std::move(head));
        return true;
    }

    // `announced` is separate from the body's real size so that the head can promise something
    // else. EndsEarly adds 1000 to it, and Trickle passes an empty body to get the head alone.
    static std::string reply(std::string_view status, std::string_view type, std::string_view body,
                             std::size_t announced) {
        return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
               "\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n" +
               std::string(body);
    }

    void answer(GOutputStream* out) {
        switch (fault_) {
        case Fault::None:
            write(out, reply("200 OK", "application/json", body_, body_.size()));
            break;
        case Fault::NoAnswer:
            waitForStop();
            break;
        case Fault::Trickle: {
            const std::string head = reply("200 OK", "application/json", "", body_.size());
            if (write(out, head))
                trickle(out, body_);
            break;
        }
        case Fault::SlowHead: {
            const std::string whole = reply("200 OK", "application/json", body_, body_.size());
            const std::size_t headSize = whole.find("\r\n\r\n") + 4;
            // Drops the blank line's "\r\n" but keeps the one that ends the last header, so
            // another header line can follow.
            std::string head = whole.substr(0, headSize - 2);
            // 2000 ms / 15 ms gives 133 bytes. The 15 below is "X-Padding: " (11) plus the closing
            // "\r\n\r\n" (4). For a body of 20 bytes the head so far has 88, so 30 dots are added:
            // 88 + 11 + 30 + 4 = 133.
            const std::size_t bytes = std::chrono::seconds{2} / trickleGap;
            head +=
                "X-Padding: " + std::string(bytes > head.size() + 15 ? bytes - head.size() - 15 : 0, '.') +
                "\r\n\r\n";
            if (trickle(out, head))
                write(out, whole.substr(headSize));
            break;
        }
        case Fault::ServerError: {
            const std::string page = "<html><body><h1>500 Internal Server Error</h1></body></html>";
            write(out, reply("500 Internal Server Error", "text/html", page, page.size()));
            break;
        }
        case Fault::Garbage: {
            std::string noise(4096, '\0');
            // A fixed pattern, so each run sends the same bytes: 7, 138, 18 and so on, repeating
            // after 251.
            for (std::size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 131 + 7) % 251);
            write(out, reply("200 OK", "application/json", noise, noise.size()));
            break;
        }
        case Fault::Huge: {
            std::string array = "[";
            while (array.size() < hugeSize - 2)
                array += "1234567,";
            // Overwrites the last comma, which makes the array valid JSON. It comes to 10,000,001
            // bytes: the bracket and 1,250,000 items of 8 bytes.
            array.back() = ']';
            write(out, reply("200 OK", "application/json", array, array.size()));
            break;
        }
        case Fault::EndsEarly:
            write(out, reply("200 OK", "application/json", body_, body_.size() + 1000));
            break;
        // Never reached, since Refused accepts no connection and Silent waits in serve(); listed
        // so that the switch names each fault.
        case Fault::Refused:
        case Fault::Silent:
            break;
        }
    }

    // One byte at a time, until stopped.
    bool trickle(GOutputStream* out, const std::string& bytes) {
        for (const char byte : bytes) {
            if (!write(out, std::string(1, byte)))
                return false;
            // Waiting on the condition variable instead of sleeping lets the destructor cut the
            // gap short. The mutex is released during the wait.
            std::unique_lock lock{mutex_};
            if (stop_.wait_for(lock, trickleGap, [this] { return stopping_; }))
                return false;
        }
        return true;
    }

    // The flush pushes each piece out at once, which the byte-wise faults depend on. False means
    // that the client has gone or the server is stopping.
    bool write(GOutputStream* out, const std::string& bytes) {
        return g_output_stream_write_all(out, bytes.data(), bytes.size(), nullptr, cancellable_, nullptr) &&
               g_output_stream_flush(out, cancellable_, nullptr);
    }

    void waitForStop() {
        std::unique_lock lock{mutex_};
        // The predicate makes this return at once if stopping has already begun, and ignores
        // spurious wake-ups.
        stop_.wait(lock, [this] { return stopping_; });
    }

    Fault fault_;
    std::string body_;
    GTlsCertificate* certificate_ = nullptr;
    GSocket* listener_ = nullptr;
    // Created with the object, not in the constructor's body, so the destructor can use it even
    // after an early return.
    GCancellable* cancellable_ = g_cancellable_new();
    guint16 port_ = 0;
    std::atomic<int> accepted_{0};
    // Guards `stopping_`, `requests_` and the adding of threads to `connections_`.
    mutable std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

} // namespace halvio::testing
