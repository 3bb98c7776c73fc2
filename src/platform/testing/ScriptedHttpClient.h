#pragma once

#include "async/Clock.h"
#include "async/MainQueue.h"
#include "platform/HttpClient.h"

#include <chrono>
#include <deque>
#include <functional>

namespace halvio::testing {

// Answers each request from a script, after a set virtual delay, and records what was sent and when.
class ScriptedHttpClient final : public HttpClient {
public:
    struct Sent {
        HttpRequest request;
        std::chrono::system_clock::time_point at;
    };
    using Handler = std::function<HttpResult(const HttpRequest&)>;

    ScriptedHttpClient(async::MainQueue& queue, const async::Clock& clock) : queue_(queue), clock_(clock) {}

    async::Task<HttpResult> send(HttpRequest request) override;

    // Answers queued with `reply` are used first, in order; then the handler; without either,
    // the request cannot connect.
    void reply(HttpResult result) { queued_.push_back(std::move(result)); }
    void replyJson(int status, std::string body) { reply(HttpResponse{status, {}, std::move(body)}); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // How long each answer takes on the queue's clock (default: the next turn).
    void setLatency(std::chrono::nanoseconds latency) { latency_ = latency; }

    const std::vector<Sent>& sent() const { return sent_; }

private:
    async::MainQueue& queue_;
    const async::Clock& clock_;
    std::deque<HttpResult> queued_;
    Handler handler_;
    std::chrono::nanoseconds latency_{0};
    std::vector<Sent> sent_;
};

} // namespace halvio::testing
