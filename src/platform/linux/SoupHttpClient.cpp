#include "platform/linux/SoupHttpClient.h"

#include "async/Callback.h"

#include <libsoup/soup.h>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvio {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Owned = std::unique_ptr<T, ObjectUnref>;

struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Bytes = std::unique_ptr<GBytes, BytesUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

template <typename Value> struct Outcome {
    Value value{};
    Error error;
};

// Starts a GIO operation with start(callback, data) and resumes the awaiting task with what
// finish(source, result, &error) returns. The outcome owns its objects, so one that arrives after
// the task's frame is gone is simply freed.
template <typename Value, typename Start, typename Finish>
async::CallbackAwaiter<Outcome<Value>> gio(Start start, Finish finish) {
    using Resume = std::function<void(Outcome<Value>)>;
    return async::awaitCallback<Outcome<Value>>([start, finish](Resume resume) {
        struct Pending {
            Finish finish;
            Resume resume;
        };
        start(
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending{static_cast<Pending*>(data)};
                GError* error = nullptr;
                Outcome<Value> outcome;
                outcome.value = Value{pending->finish(source, result, &error)};
                outcome.error.reset(error);
                pending->resume(std::move(outcome));
            },
            new Pending{finish, std::move(resume)});
    });
}

// Gives the cancellation shared by the awaiting chain of tasks, without suspending.
struct CurrentCancellation {
    async::CancellationPtr state;
    bool await_ready() const noexcept { return false; }
    template <async::detail::TaskPromise Promise>
    bool await_suspend(std::coroutine_handle<Promise> self) noexcept {
        state = self.promise().cancellation;
        return false;
    }
    async::CancellationPtr await_resume() noexcept { return std::move(state); }
};

// A GIO operation may complete inside g_cancellable_cancel; deferring the cancel keeps its task
// from resuming inside our caller (a destructor, Cancellation::cancel).
void cancelLater(GMainContext* context, GCancellable* cancellable) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            g_cancellable_cancel(G_CANCELLABLE(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(cancellable), g_object_unref);
    g_source_attach(source, context);
    g_source_unref(source);
}

// Lets cancelling the awaiting task cancel the request while it is in flight.
class TaskCancellationLink {
public:
    TaskCancellationLink(async::CancellationPtr state, GMainContext* context, GCancellable* cancellable)
        : state_(std::move(state)) {
        if (state_)
            state_->setWaiter([context, cancellable] { cancelLater(context, cancellable); });
    }
    ~TaskCancellationLink() {
        if (state_)
            state_->clearWaiter();
    }
    TaskCancellationLink(const TaskCancellationLink&) = delete;
    TaskCancellationLink& operator=(const TaskCancellationLink&) = delete;

private:
    async::CancellationPtr state_;
};

bool isToken(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!g_ascii_isalnum(c) && std::string_view{"!#$%&'*+-.^_`|~"}.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// libsoup refuses such values with a warning; a NUL would cut the value short unseen.
bool isFieldValue(std::string_view text) {
    return text.find_first_of(std::string_view{"\r\n\0", 3}) == std::string_view::npos;
}

// libsoup sends none by default; the service's logs are easier to read with one.
const std::string& defaultUserAgent() {
    static const std::string value = "Halvio libsoup/" + std::to_string(soup_get_major_version()) + "." +
                                     std::to_string(soup_get_minor_version()) + "." +
                                     std::to_string(soup_get_micro_version());
    return value;
}

// Null for a request that cannot be sent as given.
SoupMessage* messageFor(const HttpRequest& request) {
    if (!isToken(request.method) || request.url.find('\0') != std::string::npos)
        return nullptr;
    GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (uri == nullptr)
        return nullptr;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool usable =
        (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0) &&
        host != nullptr && *host != '\0';
    SoupMessage* message = usable ? soup_message_new_from_uri(request.method.c_str(), uri) : nullptr;
    g_uri_unref(uri);
    if (message == nullptr)
        return nullptr;

    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    bool hasUserAgent = false;
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value)) {
            g_object_unref(message);
            return nullptr;
        }
        hasUserAgent = hasUserAgent || g_ascii_strcasecmp(name.c_str(), "User-Agent") == 0;
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // Per message: the session's user-agent property would replace the request's own.
    if (!hasUserAgent)
        soup_message_headers_append(headers, "User-Agent", defaultUserAgent().c_str());
    if (!request.body.empty()) {
        Bytes body{g_bytes_new(request.body.data(), request.body.size())};
        // No content type here: the request's own Content-Type header stays as it is.
        soup_message_set_request_body_from_bytes(message, nullptr, body.get());
    }
    return message;
}

std::vector<HttpHeader> headersOf(SoupMessageHeaders* headers) {
    std::vector<HttpHeader> result;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value))
        result.emplace_back(name, value);
    return result;
}

TransportFailure failureFor(const GError& error) {
    if (error.domain == G_TLS_ERROR)
        return TransportFailure::InsecureConnection;
    if (error.domain == G_RESOLVER_ERROR) {
        // A temporary failure is what an unreachable name server gives: the host was not found.
        return error.code == G_RESOLVER_ERROR_INTERNAL ? TransportFailure::Other
                                                       : TransportFailure::HostNotFound;
    }
    if (error.domain != G_IO_ERROR)
        return TransportFailure::Other;
    switch (error.code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_PROXY_FAILED:
        return TransportFailure::CannotConnect;
    case G_IO_ERROR_HOST_NOT_FOUND:
        return TransportFailure::HostNotFound;
    case G_IO_ERROR_TIMED_OUT:
        return TransportFailure::TimedOut;
    case G_IO_ERROR_CANCELLED:
        return TransportFailure::Cancelled;
    default:
        return TransportFailure::Other;
    }
}

constexpr gsize readSize = 64 * 1024;

} // namespace

// One request in flight: its message, its cancellable and its inactivity timer. It keeps its own
// reference to the session, so it can finish (as cancelled) after the client is gone.
class SoupHttpClient::Exchange {
public:
    Exchange(SoupHttpClient& owner, std::chrono::milliseconds limit)
        : owner_(&owner), context_(g_main_context_ref(owner.context_)),
          session_(SOUP_SESSION(g_object_ref(owner.session_))), cancellable_(g_cancellable_new()),
          limit_(limit) {
        owner.inFlight_.insert(this);
    }

    ~Exchange() {
        // Nothing may call back into this half-destroyed exchange, not even from the cancel below.
        if (message_ != nullptr)
            g_signal_handlers_disconnect_by_data(message_, this);
        if (timer_ != nullptr) {
            g_source_destroy(timer_);
            g_source_unref(std::exchange(timer_, nullptr));
        }
        // Only when the awaiting frame was destroyed mid-flight: stop what it no longer waits for.
        if (!finished_)
            g_cancellable_cancel(cancellable_);
        if (message_ != nullptr)
            g_object_unref(message_);
        if (owner_ != nullptr)
            owner_->inFlight_.erase(this);
        g_object_unref(cancellable_);
        g_object_unref(session_);
        g_main_context_unref(context_);
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // The client is going away.
    void abandon() {
        owner_ = nullptr;
        cancelLater(context_, cancellable_);
    }

    bool prepare(const HttpRequest& request) {
        message_ = messageFor(request);
        if (message_ == nullptr)
            return false;
        g_signal_connect(message_, "network-event", G_CALLBACK(onNetworkEvent), this);
        g_signal_connect(message_, "wrote-headers", G_CALLBACK(onProgress), this);
        g_signal_connect(message_, "wrote-body-data", G_CALLBACK(onBodyData), this);
        g_signal_connect(message_, "got-informational", G_CALLBACK(onProgress), this);
        g_signal_connect(message_, "got-headers", G_CALLBACK(onProgress), this);
        g_signal_connect(message_, "restarted", G_CALLBACK(onProgress), this);
        // The body's size on the wire, which cutShort() compares with what the head announced.
        // No redirect is followed: a request may carry a key, and a redirect could take it to
        // another host or to plain http; the caller gets the 3xx as the answer.
        soup_message_add_flags(
            message_, static_cast<SoupMessageFlags>(SOUP_MESSAGE_COLLECT_METRICS | SOUP_MESSAGE_NO_REDIRECT));
        return true;
    }

    GMainContext* context() const { return context_; }
    GCancellable* cancellable() const { return cancellable_; }

    async::Task<HttpResult> perform() {
        arm();
        auto sent = co_await gio<Owned<GInputStream>>(
            [this](GAsyncReadyCallback done, gpointer data) {
                soup_session_send_async(session_, message_, G_PRIORITY_DEFAULT, cancellable_, done, data);
            },
            [](GObject* source, GAsyncResult* result, GError** error) {
                return soup_session_send_finish(SOUP_SESSION(source), result, error);
            });
        if (sent.error)
            co_return fail(*sent.error);

        HttpResponse response;
        response.status = static_cast<int>(soup_message_get_status(message_));
        response.headers = headersOf(soup_message_get_response_headers(message_));
        GInputStream* stream = sent.value.get();
        if (announcesTooMuch())
            co_return refuseBody(stream);
        for (;;) {
            arm();
            auto read = co_await gio<Bytes>(
                [this, stream](GAsyncReadyCallback done, gpointer data) {
                    g_input_stream_read_bytes_async(stream, readSize, G_PRIORITY_DEFAULT, cancellable_, done,
                                                    data);
                },
                [](GObject* source, GAsyncResult* result, GError** error) {
                    return g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, error);
                });
            if (read.error)
                co_return fail(*read.error);
            gsize size = 0;
            const auto* bytes = static_cast<const char*>(g_bytes_get_data(read.value.get(), &size));
            if (size == 0)
                break;
            if (size > bodyLimit - response.body.size())
                co_return refuseBody(stream);
            response.body.append(bytes, size);
        }
        // The whole body is here; closing hands the connection back to the session, and a failure
        // to close changes nothing for us.
        co_await gio<gboolean>(
            [this, stream](GAsyncReadyCallback done, gpointer data) {
                g_input_stream_close_async(stream, G_PRIORITY_DEFAULT, cancellable_, done, data);
            },
            [](GObject* source, GAsyncResult* result, GError** error) {
                return g_input_stream_close_finish(G_INPUT_STREAM(source), result, error);
            });
        finished_ = true;
        if (cutShort())
            co_return TransportFailure::Other;
        co_return response;
    }

private:
    bool announcesTooMuch() const {
        SoupMessageHeaders* headers = soup_message_get_response_headers(message_);
        return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
               static_cast<guint64>(soup_message_headers_get_content_length(headers)) > bodyLimit;
    }

    // Closing with a cancelled cancellable drops the connection: a plain close would read the
    // rest of the body first, and it may have no end.
    HttpResult refuseBody(GInputStream* stream) {
        finished_ = true;
        g_cancellable_cancel(cancellable_);
        g_input_stream_close(stream, cancellable_, nullptr);
        return TransportFailure::Other;
    }

    // libsoup 3.2 ends a body like a whole one when the server closes before the length its head
    // announced; that is a lost connection, not a reply.
    bool cutShort() const {
        const guint status = soup_message_get_status(message_);
        if (soup_message_get_method(message_) == SOUP_METHOD_HEAD || status == SOUP_STATUS_NO_CONTENT ||
            status == SOUP_STATUS_NOT_MODIFIED)
            return false;
        SoupMessageHeaders* headers = soup_message_get_response_headers(message_);
        SoupMessageMetrics* metrics = soup_message_get_metrics(message_);
        return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
               metrics != nullptr &&
               soup_message_metrics_get_response_body_bytes_received(metrics) <
                   static_cast<guint64>(soup_message_headers_get_content_length(headers));
    }

    HttpResult fail(const GError& error) {
        finished_ = true;
        // Our timer works by cancelling; whatever that made the operation report, it timed out.
        return timedOut_ ? TransportFailure::TimedOut : failureFor(error);
    }

    // Gives the request another `limit_` from now.
    void arm() {
        if (limit_.count() <= 0 || timedOut_)
            return;
        if (timer_ == nullptr) {
            static GSourceFuncs funcs = {nullptr,
                                         nullptr,
                                         [](GSource*, GSourceFunc callback, gpointer data) -> gboolean { return callback(data); },
                                         nullptr,
                                         nullptr,
                                         nullptr};
            timer_ = g_source_new(&funcs, sizeof(GSource));
            g_source_set_callback(timer_, &onExpiry, this, nullptr);
            g_source_attach(timer_, context_);
        }
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limit_).count();
        g_source_set_ready_time(timer_, g_get_monotonic_time() + micros);
    }

    static gboolean onExpiry(gpointer data) {
        auto* self = static_cast<Exchange*>(data);
        g_source_set_ready_time(self->timer_, -1);
        self->timedOut_ = true;
        // The task may resume and free `self` inside the cancel.
        Owned<GCancellable> cancellable{G_CANCELLABLE(g_object_ref(self->cancellable_))};
        g_cancellable_cancel(cancellable.get());
        return G_SOURCE_CONTINUE;
    }

    static void onProgress(SoupMessage*, gpointer self) { static_cast<Exchange*>(self)->arm(); }
    static void onBodyData(SoupMessage*, guint, gpointer self) { static_cast<Exchange*>(self)->arm(); }
    static void onNetworkEvent(SoupMessage*, GSocketClientEvent, GIOStream*, gpointer self) {
        static_cast<Exchange*>(self)->arm();
    }

    SoupHttpClient* owner_;
    GMainContext* context_;
    SoupSession* session_;
    GCancellable* cancellable_;
    std::chrono::milliseconds limit_;
    SoupMessage* message_ = nullptr;
    GSource* timer_ = nullptr;
    bool timedOut_ = false;
    bool finished_ = false;
};

SoupHttpClient::SoupHttpClient(GTlsDatabase* trust)
    : context_(g_main_context_ref_thread_default()),
      // Our timer is the only inactivity limit: libsoup's own (60 s by default) would cut longer ones.
      session_(soup_session_new_with_options("timeout", 0u, nullptr)) {
    if (trust != nullptr)
        g_object_set(session_, "tls-database", trust, nullptr);
    loadSystemTrustAside();
}

std::shared_ptr<SoupHttpClient> SoupHttpClient::trustingOnly(const std::string& authorityFile) {
    GTlsDatabase* trust = g_tls_file_database_new(authorityFile.c_str(), nullptr);
    if (trust != nullptr)
        g_tls_backend_set_default_database(g_tls_backend_get_default(), trust);
    auto client = std::make_shared<SoupHttpClient>(trust);
    if (trust != nullptr)
        g_object_unref(trust);
    return client;
}

void SoupHttpClient::loadSystemTrustAside() {
    // Every secure connection starts out on the default database (even with one of our own set), and
    // the first makes it by reading the system's certificate authorities, some 50 ms on the main
    // loop. The TLS backend keeps it, behind its own lock, so it is made here on a thread of its own
    // while the program starts. (Each connection still reads the authorities once more for its own
    // credentials, some 11 ms; trustingOnly() avoids that where the system's are not wanted.)
    static std::once_flag started;
    std::call_once(started, [] {
        g_thread_unref(g_thread_new(
            "halvio-trust",
            +[](gpointer) -> gpointer {
                if (GTlsDatabase* database = g_tls_backend_get_default_database(g_tls_backend_get_default()))
                    g_object_unref(database);
                return nullptr;
            },
            nullptr));
    });
}

SoupHttpClient::~SoupHttpClient() {
    for (Exchange* exchange : inFlight_)
        exchange->abandon();
    inFlight_.clear();
    g_object_unref(session_);
    g_main_context_unref(context_);
}

async::Task<HttpResult> SoupHttpClient::send(HttpRequest request) {
    return run(std::make_unique<Exchange>(*this, request.timeout), std::move(request));
}

// Static, and touching only the exchange after the first suspension: the client may be gone by then.
async::Task<HttpResult> SoupHttpClient::run(std::unique_ptr<Exchange> exchange, HttpRequest request) {
    auto cancellation = co_await CurrentCancellation{};
    if (cancellation && cancellation->isCancelled())
        co_return TransportFailure::Cancelled;
    if (!exchange->prepare(request))
        co_return TransportFailure::Other;
    TaskCancellationLink link{std::move(cancellation), exchange->context(), exchange->cancellable()};
    co_return co_await exchange->perform();
}

} // namespace halvio
