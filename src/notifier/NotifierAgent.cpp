/*
 * Turns every event into a look at the store, which plans the next wake-up and starts a delivery
 * if requests are due. Events post the look through one coalescing step, while the timer runs it
 * directly. Only one delivery runs at a time, and it posts another look when it ends. The agent
 * must be owned by a shared_ptr, as its callbacks and deliveries take their pointers from it.
 */
#include "notifier/NotifierAgent.h"

#include "async/Spawn.h"
#include "notifier/DeliveryPlan.h"

namespace halvio::notifier {

NotifierAgent::NotifierAgent(async::MainQueue& queue, const async::Clock& clock,
                             std::shared_ptr<NotificationStore> store,
                             std::shared_ptr<NotificationSender> sender)
    : queue_(queue), clock_(clock), store_(std::move(store)), sender_(std::move(sender)) {}

NotifierAgent::~NotifierAgent() {
    if (wake_)
        queue_.cancel(wake_);
}

void NotifierAgent::start() {
    lookSoon();
}

void NotifierAgent::storeChanged() {
    lookSoon();
}

void NotifierAgent::woke() {
    lookSoon();
}

void NotifierAgent::clockChanged() {
    lookSoon();
}

void NotifierAgent::clockWatched() {
    longestSleep_ = longestWatchedSleep;
    lookSoon();
}

void NotifierAgent::lookSoon() {
    if (lookPosted_)
        return;
    lookPosted_ = true;
    queue_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            // Cleared before looking, so a change that arrives during the look can post another.
            self->lookPosted_ = false;
            self->look();
        }
    });
}

void NotifierAgent::look() {
    if (wake_)
        queue_.cancel(std::exchange(wake_, 0));
    const auto now = clock_.now();
    DeliveryPlan plan = planDeliveries(store_->pending(), now, clock_.zone());
    std::optional<std::chrono::system_clock::time_point> next = plan.next;
    if (!plan.due.empty() && !delivering_) {
        // After a failure at 10:00:00, a look at 10:00:20 sends nothing and plans for 10:01:00,
        // even if another request falls due sooner.
        if (now < retryAfter_) {
            // Sending failed a moment ago: trying again at once would only spin.
            next = retryAfter_;
        } else {
            delivering_ = true;
            async::spawn(queue_, deliver(shared_from_this(), std::move(plan.due)));
        }
    }
    // A running delivery looks again when it ends.
    wake_ = queue_.schedule(sleepBefore(next, now, longestSleep_), [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            // This timer has fired, so its id must not reach cancel in look().
            self->wake_ = 0;
            self->look();
        }
    });
}

async::Task<void> NotifierAgent::deliver(std::shared_ptr<NotifierAgent> self,
                                         std::vector<StoredRequest> due) {
    for (std::size_t i = 0; i < due.size(); ++i) {
        const StoredRequest stored = std::move(due[i]);
        // If version 7 was sent but could not be taken out, the next pass skips sending and only
        // repeats takeOut.
        if (!self->sentNotTakenOut_.contains(stored.version)) {
            // A request replaced or removed since it was read is not shown in its old form.
            if (!self->store_->holds(stored.version))
                continue;
            // In a local first: g++ 12 can miscompile a co_await inside an `if` condition.
            const bool sent = co_await self->sender_->send(stored.request.content);
            if (!sent) {
                self->retryAfter_ = self->clock_.now() + retryDelay;
                // The rest of the batch stays in the store, and a later look reads it again.
                break;
            }
            self->sentNotTakenOut_.insert(stored.version);
        }
        if (!self->store_->takeOut(stored.version)) {
            self->retryAfter_ = self->clock_.now() + retryDelay;
            break;
        }
        self->sentNotTakenOut_.erase(stored.version);
    }
    // Looks made during the delivery left due requests alone, so the one posted here picks them
    // up.
    self->delivering_ = false;
    self->lookSoon();
}

} // namespace halvio::notifier
