/*
 * Sends real requests through the libsoup client to servers on local sockets and checks that each
 * ends as a complete response or as the right kind of transport failure. The shared fixture owns
 * the main queue, the client and an HTTPS server. A test prepares the server's replies, starts the
 * request as a task on a queue, and iterates the main context until that task has filled a shared
 * slot with the result and the time taken. The parameterised suites vary statuses, redirects, body
 * sizes and ways to fail. The last suite interrupts requests already under way and checks that
 * they are released.
 */
#include "platform/linux/SoupHttpClient.h"

#include "async/Spawn.h"
#include "platform/linux/GlibMainQueue.h"
#include "support/FaultyHttpsServer.h"
#include "support/RealLoop.h"
#include "support/TestHttpsServer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <map>
#include <memory>
#include <optional>
#include <random>

using namespace std::chrono_literals;
using halvio::GlibMainQueue;
using halvio::HttpHeader;
using halvio::HttpRequest;
using halvio::HttpResponse;
using halvio::HttpResult;
using halvio::SoupHttpClient;
using halvio::TransportFailure;
using halvio::async::Task;
using halvio::testing::iterateUntil;
using halvio::testing::loopbackAddress;
using halvio::testing::TestServer;
using halvio::testing::tlsFile;
using halvio::testing::valuesOf;
using Clock = std::chrono::steady_clock;

namespace {

// The step of 7 shares no factor with 256, so each full block of 256 bytes holds each byte value
// once, zero bytes included. The i / 256 term shifts each block by one: index 0 gives 0, while
// index 256 gives (1792 + 1) % 256 = 1. A dropped or swapped block therefore changes the content,
// which a plainly repeating pattern would hide.
std::string binaryBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return body;
}

// Accepts connections on 127.0.0.1 and never says a word (not even a TLS handshake).
class SilentListener {
public:
    // Asks for port 0, so the system picks a free port and the bound address tells which. If
    // listening fails, the test is marked as failed but the object is still built, with port_ left
    // at 0.
    SilentListener() : service_(g_socket_service_new()) {
        GSocketAddress* address = loopbackAddress(0);
        GSocketAddress* bound = nullptr;
        GError* error = nullptr;
        if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                           G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error)) {
            ADD_FAILURE() << "listen: " << error->message;
            g_error_free(error);
        } else {
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
        }
        g_object_unref(address);
        g_signal_connect(service_, "incoming", G_CALLBACK(&SilentListener::onIncoming), this);
        g_socket_service_start(service_);
    }
    // Stops accepting before the held connections are released, so none can be added to held_
    // while it is being walked.
    ~SilentListener() {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        for (GSocketConnection* connection : held_)
            g_object_unref(connection);
        g_object_unref(service_);
    }
    // The signal handler keeps this object's address and held_ owns references. A copy would never
    // receive connections of its own, and both destructors would release the same references.
    // Deleting the copy also rules out moves.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    guint16 port() const { return port_; }
    // Counts the connections taken so far. It never falls, because held_ only grows until
    // destruction, and it rises only while the main context is being iterated.
    std::size_t accepted() const { return held_.size(); }

private:
    static gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
        // The service drops its own reference once the handlers return. Without this extra one the
        // connection would close at once, and the client would see a closed connection instead of
        // silence.
        static_cast<SilentListener*>(data)->held_.push_back(G_SOCKET_CONNECTION(g_object_ref(connection)));
        return TRUE;
    }

    GSocketService* service_;
    guint16 port_ = 0;
    // One owned reference for each accepted connection, released in the destructor.
    std::vector<GSocketConnection*> held_;
};

// A loopback port that nothing listens on (it was free a moment ago).
guint16 closedPort() {
    // Binding to port 0 makes the system assign a port, but the socket never listens, and closing
    // it gives the port back, so a later connection attempt is refused. Returns 0 if the bind
    // fails.
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GSocketAddress* address = loopbackAddress(0);
    guint16 port = 0;
    if (g_socket_bind(socket, address, FALSE, nullptr)) {
        GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
        port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    }
    g_object_unref(address);
    g_socket_close(socket, nullptr);
    g_object_unref(socket);
    return port;
}

// The time runs from the call to start() until the task resumes with its answer, so it includes
// any wait for the queue to begin the task.
struct Finished {
    HttpResult result;
    Clock::duration took;
};
using Slot = std::shared_ptr<std::optional<Finished>>;

class SoupHttpClientTest : public ::testing::Test {
protected:
    SoupHttpClientTest() {
        GError* error = nullptr;
        trust_ = g_tls_file_database_new(tlsFile("ca.pem").c_str(), &error);
        if (trust_ == nullptr) {
            ADD_FAILURE() << "CA: " << error->message;
            g_error_free(error);
        }
        // The client has to exist before the fixture drops its own reference below; the other way
        // round the trust store would be freed before the client could take hold of it.
        client_ = std::make_unique<SoupHttpClient>(trust_);
        // From here on only the client keeps the trust store alive: it going away shows that the
        // client's session and connections were released.
        g_object_add_weak_pointer(G_OBJECT(trust_), reinterpret_cast<gpointer*>(&trust_));
        // From now on trust_ is a weak pointer: GLib sets it to null when the last reference goes,
        // and tests poll for that. It must not be released again.
        g_object_unref(trust_);
    }
    ~SoupHttpClientTest() override {
        // If the store is still alive, GLib would later write null to the address of this member,
        // possibly after the fixture is gone, so the registration is removed. A null trust_ means
        // it has already fired.
        if (trust_ != nullptr)
            g_object_remove_weak_pointer(G_OBJECT(trust_), reinterpret_cast<gpointer*>(&trust_));
    }

    // Starts `request` on a task of its own; the slot fills when the answer arrives.
    Slot start(halvio::HttpClient& client, HttpRequest request, halvio::async::TaskHandle* handle = nullptr,
               halvio::async::MainQueue* queue = nullptr) {
        // Shared between the caller and the task, so whichever ends first leaves the other with
        // valid storage. An empty slot means no answer so far.
        auto slot = std::make_shared<std::optional<Finished>>();
        // All values are passed as parameters, not captured: the lambda object dies at the end of
        // this statement, while a coroutine's parameters are kept in its frame. The client is a
        // plain pointer, which this task does not use again once send() has been called and is
        // being awaited.
        auto task = [](halvio::HttpClient* to, HttpRequest sent, Slot out,
                       Clock::time_point began) -> Task<void> {
            HttpResult result = co_await to->send(std::move(sent));
            out->emplace(Finished{std::move(result), Clock::now() - began});
        }(&client, std::move(request), slot, Clock::now());
        // Without a queue of its own the task goes on the fixture's. A test passes another one
        // when it wants to destroy the queue while the request is still waiting.
        auto started = halvio::async::spawn(queue != nullptr ? *queue : queue_, std::move(task));
        if (handle != nullptr)
            *handle = started;
        return slot;
    }

    // Blocks the test by iterating the context until the slot fills. If that takes too long it
    // records a failure and returns an empty optional, which is why the callers assert on the
    // result before reading it.
    std::optional<Finished> send(halvio::HttpClient& client, HttpRequest request) {
        Slot slot = start(client, std::move(request));
        EXPECT_TRUE(iterateUntil(queue_.context(), [&] { return slot->has_value(); })) << "no answer in time";
        return *slot;
    }

    static HttpRequest get(std::string url, std::chrono::milliseconds timeout = 5s) {
        HttpRequest request;
        request.url = std::move(url);
        request.timeout = timeout;
        return request;
    }

    // Declared first and so destroyed last: the server and the client go away while the queue
    // still exists.
    GlibMainQueue queue_;
    GTlsDatabase* trust_ = nullptr;
    std::unique_ptr<SoupHttpClient> client_;
    TestServer server_{tlsFile("server.pem"), tlsFile("server-key.pem")};
};

TEST_F(SoupHttpClientTest, SendsTheRequestAsGivenAndReturnsTheWholeReply) {
    // The reply is registered under the bare path although the request carries a query. The
    // server's recorded path is compared without the query too.
    server_.replies["/api/items"] = {201, "application/json", R"({"id":7})", {{"X-Request-Id", "r-123"}}};
    HttpRequest request = get(server_.url("/api/items?sort=name"));
    request.method = "POST";
    request.headers = {
        {"Content-Type", "application/json"}, {"X-Halvio-Key", "k-9f2"}, {"User-Agent", "HalvioTest/1.0"}};
    // The two accented letters take two bytes each in UTF-8, so this body has 24 characters but 26
    // bytes. A length counted in characters would cut off its end.
    request.body = R"({"name":"Ünïcode","n":1})";

    auto finished = send(*client_, request);

    ASSERT_TRUE(finished);
    const auto* response = std::get_if<HttpResponse>(&finished->result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, R"({"id":7})");
    // Looked up in lower case although the server sent X-Request-Id, so the letter case of a
    // header name must not matter.
    EXPECT_EQ(valuesOf(response->headers, "x-request-id"), std::vector<std::string>{"r-123"});
    EXPECT_EQ(valuesOf(response->headers, "Content-Type"), std::vector<std::string>{"application/json"});

    ASSERT_EQ(server_.received.size(), 1u);
    const auto& got = server_.received.front();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/api/items");
    EXPECT_EQ(got.body, request.body);
    // Comparing the whole list of values also catches a header that was sent twice, not just one
    // with a wrong value.
    EXPECT_EQ(valuesOf(got.headers, "Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(valuesOf(got.headers, "X-Halvio-Key"), std::vector<std::string>{"k-9f2"});
    EXPECT_EQ(valuesOf(got.headers, "User-Agent"), std::vector<std::string>{"HalvioTest/1.0"})
        << "the request's own user agent is kept";
}

struct ReplyCase {
    const char* name;
    int status;
    const char* contentType;
    std::string body;
};

// Test listings print parameters; a whole body would flood them.
void PrintTo(const ReplyCase& reply, std::ostream* out) {
    *out << reply.name;
}

// The shared fixture derives from the plain test class, so a suite that takes parameters adds the
// parameter interface as a second base.
class Replies : public SoupHttpClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, AnyStatusComesBackWithItsExactBody) {
    const ReplyCase& reply = GetParam();
    server_.replies["/reply"] = {reply.status, reply.contentType, reply.body, {}};

    auto finished = send(*client_, get(server_.url("/reply")));

    ASSERT_TRUE(finished);
    const auto* response = std::get_if<HttpResponse>(&finished->result);
    ASSERT_NE(response, nullptr) << "a status is never a transport failure";
    EXPECT_EQ(response->status, reply.status);
    EXPECT_EQ(response->body.size(), reply.body.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both bodies, which reach 3 MiB
    // here; the size check before it still gives a readable number.
    EXPECT_TRUE(response->body == reply.body);
    // A case without a content type, such as NoContent, makes no claim about this header.
    if (*reply.contentType != '\0') {
        EXPECT_EQ(valuesOf(response->headers, "Content-Type"), std::vector<std::string>{reply.contentType});
    }
}

// The largest body is 3 << 20 = 3,145,728 bytes, which has to stay within
// SoupHttpClient::bodyLimit for its case to pass.
INSTANTIATE_TEST_SUITE_P(
    SoupHttpClient, Replies,
    ::testing::Values(ReplyCase{"Json", 200, "application/json", R"({"ok":true,"items":[1,2,3]})"},
                      ReplyCase{"ServerErrorWithJson", 500, "application/json", R"({"error":"boom"})"},
                      ReplyCase{"NotFoundWithJson", 404, "application/json", R"({"error":"missing"})"},
                      ReplyCase{"EmptyBody", 200, "application/json", ""},
                      ReplyCase{"NoContent", 204, "", ""},
                      ReplyCase{"HtmlPage", 200, "text/html; charset=utf-8",
                                "<!doctype html><html><body><h1>Hallo Welt</h1></body></html>"},
                      ReplyCase{"LargeBinary", 200, "application/octet-stream", binaryBody(3 << 20)}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SoupHttpClientTest, TheTimeoutLimitsSilenceNotTheWholeExchange) {
    // Six pieces leave five gaps, and the exchange is expected to take at least 500 ms. That is
    // beyond the 300 ms limit as a whole, so the reply can only succeed if the limit restarts
    // whenever something arrives.
    auto finished = send(*client_, get(server_.url("/trickle"), 300ms));

    ASSERT_TRUE(finished);
    const auto* response = std::get_if<HttpResponse>(&finished->result);
    ASSERT_NE(response, nullptr) << "a reply that keeps coming is not a time-out";
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "piece 0;piece 1;piece 2;piece 3;piece 4;piece 5;");
    EXPECT_GE(finished->took, 500ms) << "the whole exchange outlasts the limit";
}

// Bytes that gzip cannot make smaller.
std::string noise(std::size_t size) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random{7};
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

std::string gzip(const std::string& bytes) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
    // Data that cannot be compressed grows a little when packed, so the buffer has 4096 bytes to
    // spare. It is cut to the written length afterwards.
    std::string packed(bytes.size() + 4096, '\0');
    gsize read = 0;
    gsize written = 0;
    // The whole input goes in with one call. The end flag makes the converter write the gzip
    // trailer and report that it has finished; any other result fails the test.
    const GConverterResult result =
        g_converter_convert(G_CONVERTER(compressor), bytes.data(), bytes.size(), packed.data(), packed.size(),
                            G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(compressor);
    EXPECT_EQ(result, G_CONVERTER_FINISHED);
    packed.resize(written);
    return packed;
}

TEST_F(SoupHttpClientTest, ACompressedReplyComesBackDecodedAndWhole) {
    // Larger packed than unpacked: the length on the wire is the packed one.
    const std::string body = noise(64 * 1024);
    const std::string packed = gzip(body);
    // The test depends on this: a client that measured the decoded 65,536 bytes against the larger
    // length on the wire would take the reply for one cut short.
    ASSERT_GT(packed.size(), body.size());
    server_.replies["/packed"] = {200, "application/octet-stream", packed, {{"Content-Encoding", "gzip"}}};

    auto finished = send(*client_, get(server_.url("/packed")));

    ASSERT_TRUE(finished);
    const auto* response = std::get_if<HttpResponse>(&finished->result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->body == body);
}

struct RedirectCase {
    const char* name;
    const char* method;
    int status;
    bool toPlainHttp; // else to another https host
};

void PrintTo(const RedirectCase& redirect, std::ostream* out) {
    *out << redirect.name;
}

class Redirects : public SoupHttpClientTest, public ::testing::WithParamInterface<RedirectCase> {};

// A request may carry a key: a redirect must take it neither to another host nor to plain http.
TEST_P(Redirects, AreNotFollowedTheRedirectIsTheAnswer) {
    const RedirectCase& redirect = GetParam();
    // It answers nothing, but it counts connections, which is enough to notice a client that
    // starts to follow the redirect to plain http.
    SilentListener plain;
    // Uses the same certificate as server_, so the TLS check would not stop a followed redirect;
    // the request would arrive and be recorded here.
    TestServer other{tlsFile("server.pem"), tlsFile("server-key.pem")};
    const std::string target = redirect.toPlainHttp
                                   ? "http://127.0.0.1:" + std::to_string(plain.port()) + "/api/morning"
                                   : other.url("/api/morning");
    server_.replies["/api/morning"] = {redirect.status, "text/plain", "moved", {{"Location", target}}};
    other.replies["/api/morning"] = {200, "application/json", R"({"taken":true})", {}};
    HttpRequest request = get(server_.url("/api/morning"));
    request.method = redirect.method;
    request.headers = {{"x-crm-key", "k-secret"}};

    auto finished = send(*client_, request);

    ASSERT_TRUE(finished);
    const auto* response = std::get_if<HttpResponse>(&finished->result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, redirect.status);
    EXPECT_EQ(response->body, "moved");
    // A followed redirect would have been sent before the answer came back.
    EXPECT_EQ(server_.received.size(), 1u);
    EXPECT_TRUE(other.received.empty());
    // Both possible targets are checked in each case; the one the redirect does not name simply
    // stays untouched.
    EXPECT_EQ(plain.accepted(), 0u);
}

// Covers statuses 301, 302, 303, 307 and 308. A client that follows a 303 goes on with GET, so
// that case starts from a POST.
INSTANTIATE_TEST_SUITE_P(SoupHttpClient, Redirects,
                         ::testing::Values(RedirectCase{"MovedToOtherHost", "GET", 301, false},
                                           RedirectCase{"FoundToOtherHost", "GET", 302, false},
                                           RedirectCase{"SeeOtherAfterPostToOtherHost", "POST", 303, false},
                                           RedirectCase{"TemporaryToOtherHost", "GET", 307, false},
                                           RedirectCase{"PermanentToOtherHost", "GET", 308, false},
                                           RedirectCase{"FoundToPlainHttp", "GET", 302, true},
                                           RedirectCase{"TemporaryToPlainHttp", "GET", 307, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// One byte over the limit, exactly at it, a stream with no stated length, and a packed body that
// passes the limit only once unpacked. Between them, neither a check of the stated length nor a
// count of bytes on the wire is enough.
enum class Body { StatedOverLimit, AtLimit, FloodWithoutLength, PackedOverLimit };

struct BodyCase {
    const char* name;
    Body body;
    // True if the full body must come back, false if the request must fail with
    // TransportFailure::Other.
    bool answered;
};

void PrintTo(const BodyCase& body, std::ostream* out) {
    *out << body.name;
}

class BodySizes : public SoupHttpClientTest, public ::testing::WithParamInterface<BodyCase> {};

// An endless or huge reply must not fill the program's memory: past the limit it is a failure.
TEST_P(BodySizes, ABodyOverTheLimitFailsTheRequest) {
    const BodyCase& tested = GetParam();
    std::string path = "/reply";
    switch (tested.body) {
    case Body::StatedOverLimit:
        server_.replies[path] = {
            200, "application/json", std::string(SoupHttpClient::bodyLimit + 1, ' '), {}};
        break;
    case Body::AtLimit:
        server_.replies[path] = {200, "application/json", std::string(SoupHttpClient::bodyLimit, ' '), {}};
        break;
    case Body::FloodWithoutLength:
        // Nothing is registered in replies for this path; the test server produces the flood
        // itself.
        path = "/flood";
        break;
    // A run of spaces packs to a tiny fraction of its size, so the wire length stays far below the
    // limit. Only counting the unpacked bytes, bodyLimit + 1, can make this fail.
    case Body::PackedOverLimit:
        server_.replies[path] = {200,
                                 "application/json",
                                 gzip(std::string(SoupHttpClient::bodyLimit + 1, ' ')),
                                 {{"Content-Encoding", "gzip"}}};
        break;
    }

    auto finished = send(*client_, get(server_.url(path)));

    ASSERT_TRUE(finished);
    if (tested.answered) {
        const auto* response = std::get_if<HttpResponse>(&finished->result);
        ASSERT_NE(response, nullptr);
        // The limit is inclusive: exactly bodyLimit bytes are delivered, and one more is a
        // failure.
        EXPECT_EQ(response->body.size(), SoupHttpClient::bodyLimit);
    } else {
        const auto* got = std::get_if<TransportFailure>(&finished->result);
        ASSERT_NE(got, nullptr) << "expected the request to fail";
        EXPECT_EQ(*got, TransportFailure::Other);
    }
    // The client stays usable after dropping a connection mid-body.
    server_.replies["/after"] = {200, "application/json", "{}", {}};
    auto after = send(*client_, get(server_.url("/after")));
    ASSERT_TRUE(after);
    EXPECT_TRUE(std::holds_alternative<HttpResponse>(after->result));
}

INSTANTIATE_TEST_SUITE_P(SoupHttpClient, BodySizes,
                         ::testing::Values(BodyCase{"StatedOverLimit", Body::StatedOverLimit, false},
                                           BodyCase{"AtLimit", Body::AtLimit, true},
                                           BodyCase{"FloodWithoutLength", Body::FloodWithoutLength, false},
                                           BodyCase{"PackedOverLimit", Body::PackedOverLimit, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Where a failing request is sent. InFlight reuses the first two, the ones that leave a request
// waiting.
enum class Target {
    SilentListener,
    ServerNeverAnswers,
    NothingListening,
    UntrustedCertificate,
    SystemTrustOnly,
    UnresolvableHost,
    UnsupportedScheme,
    ReplyCutShort
};

struct FailureCase {
    const char* name;
    Target target;
    TransportFailure expected;
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class Failures : public SoupHttpClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, AreReportedPromptly) {
    const FailureCase& failure = GetParam();
    constexpr auto timeout = 300ms;
    // These are built for each case, but a case uses at most one of them; the others stay idle.
    SilentListener silent;
    TestServer untrusted{tlsFile("untrusted.pem"), tlsFile("untrusted-key.pem")};
    SoupHttpClient systemTrust;
    // Lives outside the switch so that the server, created only for its own case, still exists
    // when the request is sent.
    std::optional<halvio::testing::FaultyHttpsServer> cutShort;
    halvio::HttpClient* client = client_.get();
    std::string url;
    switch (failure.target) {
    case Target::SilentListener:
        url = silent.url();
        break;
    case Target::ServerNeverAnswers:
        url = server_.url("/hang");
        break;
    case Target::NothingListening:
        // The port is picked just before use, which keeps the time short in which another program
        // could take it.
        url = "https://127.0.0.1:" + std::to_string(closedPort()) + "/";
        break;
    case Target::UntrustedCertificate:
        url = untrusted.url("/");
        break;
    // The same server and certificate that the other tests accept, but through a client that was
    // not given the private CA, so the connection must be refused as insecure.
    case Target::SystemTrustOnly:
        url = server_.url("/");
        client = &systemTrust;
        break;
    case Target::UnresolvableHost:
        // The .invalid top-level domain is reserved and never resolves, so the outcome does not
        // depend on a real host.
        url = "https://nonexistent.invalid/";
        break;
    case Target::UnsupportedScheme:
        url = "ftp://127.0.0.1/file";
        break;
    case Target::ReplyCutShort:
        cutShort.emplace(halvio::testing::FaultyHttpsServer::Fault::EndsEarly, R"({"ok":true})");
        url = "https://127.0.0.1:" + std::to_string(cutShort->port()) + "/";
        break;
    }

    auto finished = send(*client, get(url, timeout));

    ASSERT_TRUE(finished);
    RecordProperty(
        "took_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(finished->took).count()));
    const auto* got = std::get_if<TransportFailure>(&finished->result);
    ASSERT_NE(got, nullptr) << "expected a transport failure";
    EXPECT_EQ(*got, failure.expected);
    // A time-out must not come before the 300 ms asked for; the 2 s ceiling below applies to each
    // kind of failure.
    if (failure.expected == TransportFailure::TimedOut) {
        EXPECT_GE(finished->took, timeout);
    }
    EXPECT_LT(finished->took, 2s);
    // With the silent listener the limit expires during the TLS handshake. Here the request has
    // already arrived, so the same limit must also cover the wait for an answer.
    if (failure.target == Target::ServerNeverAnswers) {
        EXPECT_EQ(server_.received.size(), 1u) << "the time-out covers the wait for the reply";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SoupHttpClient, Failures,
    ::testing::Values(
        FailureCase{"SilentListener", Target::SilentListener, TransportFailure::TimedOut},
        FailureCase{"ServerNeverAnswers", Target::ServerNeverAnswers, TransportFailure::TimedOut},
        FailureCase{"NothingListening", Target::NothingListening, TransportFailure::CannotConnect},
        FailureCase{"UntrustedCertificate", Target::UntrustedCertificate,
                    TransportFailure::InsecureConnection},
        FailureCase{"PrivateCaWithSystemTrust", Target::SystemTrustOnly,
                    TransportFailure::InsecureConnection},
        FailureCase{"UnresolvableHost", Target::UnresolvableHost, TransportFailure::HostNotFound},
        FailureCase{"UnsupportedScheme", Target::UnsupportedScheme, TransportFailure::Other},
        FailureCase{"ReplyCutShort", Target::ReplyCutShort, TransportFailure::Other}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Knows only the two targets InFlight is run with. Any other would be labelled ServerNeverAnswers,
// and two cases with one name are rejected by GoogleTest, so extend this when adding a target.
const char* nameOf(Target target) {
    return target == Target::SilentListener ? "SilentListener" : "ServerNeverAnswers";
}

void PrintTo(Target target, std::ostream* out) {
    *out << nameOf(target);
}

class InFlight : public SoupHttpClientTest, public ::testing::WithParamInterface<Target> {
protected:
    // Starts a request that will never be answered and waits until it has reached the other side.
    Slot startUnanswered(SilentListener& silent, halvio::async::TaskHandle* handle = nullptr,
                         halvio::async::MainQueue* queue = nullptr) {
        // The bare listener can see only a connection, the HTTPS server a full request, so the two
        // cases are interrupted at different stages: during the TLS handshake and while waiting
        // for the reply.
        const bool listener = GetParam() == Target::SilentListener;
        Slot slot = start(*client_, get(listener ? silent.url() : server_.url("/hang")), handle, queue);
        // Without this wait the request might be stopped before it had opened a connection, and
        // the tests would show nothing about releasing one.
        EXPECT_TRUE(iterateUntil(
            queue_.context(), [&] { return listener ? silent.accepted() > 0 : !server_.received.empty(); }));
        return slot;
    }
};

TEST_P(InFlight, DestroyingTheClientCancelsItsRequestsAndReleasesThem) {
    SilentListener silent;
    Slot slot = startUnanswered(silent);

    client_.reset();
    EXPECT_FALSE(slot->has_value()) << "the task does not resume inside the destructor";

    ASSERT_TRUE(iterateUntil(queue_.context(), [&] { return slot->has_value(); }));
    // Asserted first because std::get throws if the variant holds a response instead.
    ASSERT_TRUE(std::holds_alternative<TransportFailure>((*slot)->result));
    EXPECT_EQ(std::get<TransportFailure>((*slot)->result), TransportFailure::Cancelled);
    // The weak pointer turns null only when the last reference to the trust store is gone, which
    // may take further turns of the loop after the task has its answer.
    EXPECT_TRUE(iterateUntil(queue_.context(), [&] { return trust_ == nullptr; }))
        << "the session and its connections are freed";
    EXPECT_EQ(queue_.liveTasks(), 0u);
}

TEST_P(InFlight, CancellingTheTaskCancelsItsRequest) {
    SilentListener silent;
    halvio::async::TaskHandle handle;
    Slot slot = startUnanswered(silent, &handle);

    handle.cancel();
    EXPECT_FALSE(slot->has_value()) << "the task does not resume inside cancel()";

    // The request itself has the default limit of 5 s, so an answer within 1 s comes from the
    // cancellation and not from a time-out.
    ASSERT_TRUE(iterateUntil(
        queue_.context(), [&] { return slot->has_value(); }, 1s));
    ASSERT_TRUE(std::holds_alternative<TransportFailure>((*slot)->result));
    EXPECT_EQ(std::get<TransportFailure>((*slot)->result), TransportFailure::Cancelled);
}

TEST_P(InFlight, ATaskDestroyedMidRequestStopsIt) {
    SilentListener silent;
    Slot slot;
    {
        // Like the program's queue at exit: it destroys the task frames still waiting.
        GlibMainQueue ending;
        // The inner queue dies at the end of this block while the task is still suspended. Its
        // frame is destroyed without running on, so nothing is written to the slot.
        slot = startUnanswered(silent, nullptr, &ending);
    }
    client_.reset();

    EXPECT_TRUE(iterateUntil(queue_.context(), [&] { return trust_ == nullptr; }))
        << "nothing keeps the session alive for a request nobody awaits";
    // Checked after the loop has run, so a late answer that still reached the slot would be
    // noticed.
    EXPECT_FALSE(slot->has_value());
}

INSTANTIATE_TEST_SUITE_P(SoupHttpClient, InFlight,
                         ::testing::Values(Target::SilentListener, Target::ServerNeverAnswers),
                         [](const auto& tested) { return std::string(nameOf(tested.param)); });

} // namespace
