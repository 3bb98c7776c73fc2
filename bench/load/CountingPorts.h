#pragma once

#include "notifications/Notifications.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessActivity.h"

#include <memory>
#include <string>

namespace halvio::bench {

// Passes every call on to a real centre and counts them, so the work a load caused can be told.
class CountingNotificationCenter final : public NotificationCenter {
public:
    explicit CountingNotificationCenter(std::shared_ptr<NotificationCenter> center)
        : center_(std::move(center)) {}

    async::Task<AuthorizationStatus> authorizationStatus() override {
        ++statusReads;
        return center_->authorizationStatus();
    }
    async::Task<bool> requestAuthorization() override { return center_->requestAuthorization(); }
    async::Task<std::vector<NotificationRequest>> pendingRequests() override {
        ++pendingReads;
        return center_->pendingRequests();
    }
    async::Task<bool> add(NotificationRequest request) override {
        if (request.identifier.starts_with(Notifications::reminderPrefix))
            ++reminderAdds;
        else if (request.identifier.starts_with(Notifications::morningPrefix))
            ++morningAdds;
        return center_->add(std::move(request));
    }
    async::Task<void> removePending(std::vector<std::string> identifiers) override {
        ++removals;
        removed += static_cast<long>(identifiers.size());
        return center_->removePending(std::move(identifiers));
    }

    // Each refresh of either scheduler starts by reading the status.
    long statusReads = 0;
    long pendingReads = 0;
    long reminderAdds = 0;
    long morningAdds = 0;
    long removals = 0;
    long removed = 0;

private:
    std::shared_ptr<NotificationCenter> center_;
};

// Passes every request on to a real client and counts the good answers of each feed, as the
// program saw them.
class CountingHttpClient final : public HttpClient {
public:
    struct Counts {
        long sent = 0;
        long reminders = 0; // status 200 from /api/reminders
        long morning = 0;   // status 200 from /api/morning
        long failed = 0;    // no answer (a time-out included) or another status
    };

    explicit CountingHttpClient(std::shared_ptr<HttpClient> client)
        : client_(std::move(client)), counts_(std::make_shared<Counts>()) {}

    async::Task<HttpResult> send(HttpRequest request) override {
        return counted(client_, counts_, std::move(request));
    }
    const Counts& counts() const { return *counts_; }
    long answered() const { return counts_->reminders + counts_->morning; }
    long completed() const { return answered() + counts_->failed; }

private:
    static async::Task<HttpResult> counted(std::shared_ptr<HttpClient> client, std::shared_ptr<Counts> counts,
                                           HttpRequest request) {
        ++counts->sent;
        const bool reminders = request.url.find("/api/reminders") != std::string::npos;
        const bool morning = request.url.find("/api/morning") != std::string::npos;
        auto result = co_await client->send(std::move(request));
        const auto* response = std::get_if<HttpResponse>(&result);
        if (response == nullptr || response->status != 200)
            ++counts->failed;
        else if (reminders)
            ++counts->reminders;
        else if (morning)
            ++counts->morning;
        co_return result;
    }

    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<Counts> counts_;
};

// Counts the activities asked for and ended; keeps nothing awake.
class CountingProcessActivity final : public ProcessActivity {
public:
    Token begin(std::string) override {
        ++begun;
        return ++last_;
    }
    void end(Token) override { ++ended; }

    long begun = 0;
    long ended = 0;

private:
    Token last_ = 0;
};

} // namespace halvio::bench
