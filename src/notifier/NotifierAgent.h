#pragma once

#include "async/Clock.h"
#include "async/MainQueue.h"
#include "async/Task.h"
#include "notifier/NotificationSender.h"
#include "notifier/NotificationStore.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>

namespace halvio::notifier {

// The agent's schedule: it sleeps until the next request falls due (looking again at least once
// a minute, so that clock and time-zone changes are noticed, or once every half hour where
// something tells it of those changes), then sends every due request and
// takes it out of the store. A request leaves the store only once it was sent, so an agent that
// dies in between sends it again rather than never. A request whose sending failed stays and is
// tried again a minute later.
class NotifierAgent : public std::enable_shared_from_this<NotifierAgent> {
public:
    static constexpr std::chrono::milliseconds longestSleep{std::chrono::minutes{1}};
    static constexpr std::chrono::milliseconds longestWatchedSleep{std::chrono::minutes{30}};
    static constexpr std::chrono::milliseconds retryDelay{std::chrono::minutes{1}};

    NotifierAgent(async::MainQueue& queue, const async::Clock& clock,
                  std::shared_ptr<NotificationStore> store, std::shared_ptr<NotificationSender> sender);
    ~NotifierAgent();
    NotifierAgent(const NotifierAgent&) = delete;
    NotifierAgent& operator=(const NotifierAgent&) = delete;

    // The first look at the store, on a later turn.
    void start();
    // Someone changed the store: look again on a later turn rather than at the planned wake-up.
    void storeChanged();
    // The computer woke from sleep. Timers count running time only, so the planned wake-up is
    // late by the time asleep: look again on a later turn.
    void woke();
    // The wall clock was set or the time zone changed: look again on a later turn.
    void clockChanged();
    // Something now tells of clock changes; the agent need not look every minute by itself.
    void clockWatched();

private:
    void lookSoon();
    void look();
    static async::Task<void> deliver(std::shared_ptr<NotifierAgent> self, std::vector<StoredRequest> due);

    async::MainQueue& queue_;
    const async::Clock& clock_;
    std::shared_ptr<NotificationStore> store_;
    std::shared_ptr<NotificationSender> sender_;
    async::MainQueue::TimerId wake_ = 0;
    bool lookPosted_ = false;
    bool delivering_ = false;
    std::chrono::system_clock::time_point retryAfter_{};
    std::chrono::milliseconds longestSleep_ = longestSleep;
    // Sent, but the store failed to take them out: not sent again while they wait for it.
    std::set<std::int64_t> sentNotTakenOut_;
};

} // namespace halvio::notifier
