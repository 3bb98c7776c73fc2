/*
 * Brings the pending reminders in line with the feed. A refresh checks permission and the stored
 * link, takes the feed's reply or else the cached one, and hands it to a scheduling pass. The pass
 * first adds the upcoming items and then removes reminders it did not name. Two flags keep passes
 * from overlapping: a refresh that arrives during one gives up its reply and has another refresh
 * follow.
 */
#include "notifications/Reminders.h"

#include "async/Debounce.h"
#include "notifications/Calendar.h"
#include "notifications/FeedCache.h"
#include "notifications/Notifications.h"
#include "platform/SharedInstance.h"
#include "session/Session.h"

#include <set>

namespace halvio {

Reminders& Reminders::shared() {
    static SharedInstance<Reminders> instance;
    return instance.get(
        [](const Platform& platform) { return std::make_shared<Reminders>(Token{}, platform); });
}

Reminders::Reminders(Token, const Platform& platform) : platform_(platform) {}

std::string Reminders::identifierFor(const Item& item) {
    return std::string(Notifications::reminderPrefix) + item.id + "@" + item.at;
}

async::Task<void> Reminders::cancelAll() {
    return Notifications::cancelPending(platform_.notifications, std::string(Notifications::reminderPrefix));
}

void Reminders::changed() {
    pendingChange_.cancel();
    pendingChange_ = async::spawn(
        *platform_.queue, async::afterQuietPeriod<Reminders>(platform_.queue.get(), debounce,
                                                             weak_from_this(), &Reminders::refreshing));
}

async::Task<void> Reminders::refresh() {
    return refreshing(shared_from_this());
}

async::Task<void> Reminders::refreshing(std::shared_ptr<Reminders> self) {
    const auto status = co_await self->platform_.notifications->authorizationStatus();
    if (!Notifications::mayNotify(status)) {
        co_await self->cancelAll();
        co_return;
    }
    const auto link = Session::storedLink(*self->platform_.secrets);
    if (!link) {
        co_await self->cancelAll();
        co_return;
    }
    auto reply = co_await fetch(self, *link);
    if (!reply)
        reply = co_await cached(self);
    if (!reply)
        co_return; // nothing to go on: what is scheduled keeps firing
    // Tested after the download, since only scheduling must not overlap. The reply in hand is
    // dropped; the refresh that follows reads the feed anew.
    if (self->busy_) {
        self->again_ = true;
        co_return;
    }
    co_await schedule(self, std::move(*reply));
}

async::Task<void> Reminders::schedule(std::shared_ptr<Reminders> self, Reply reply) {
    self->busy_ = true;
    const auto* systemZone = &self->platform_.clock->zone();
    // Item times are read in the reply's zone but triggers are built in the system's: 09:00 in a
    // zone one hour behind the system's fires at 10:00 local time. An unknown zone name falls back
    // to the system's.
    const auto* replyZone = calendar::zoneNamed(reply.timezone);
    if (!replyZone)
        replyZone = systemZone;
    // In whole seconds, like the read times: a far-off time does not fit the clock's nanoseconds.
    const auto earliest = std::chrono::floor<std::chrono::seconds>(self->platform_.clock->now() + lead);
    std::set<std::string> wanted;
    std::size_t scheduled = 0;
    // Items are taken in feed order. Skipped ones do not use up the cap, so fifty past items do
    // not keep a later one out.
    for (const auto& item : reply.items) {
        if (scheduled >= cap)
            break;
        const auto at = calendar::parseWallTime(item.at, *replyZone);
        // At 12:00:00.4 `earliest` is 12:00:05, so an item at 12:00 is dropped and one at 12:01 is
        // kept. An unreadable time skips just that item.
        if (!at || *at <= earliest)
            continue;
        NotificationContent content{item.title, "", item.body, true,
                                    std::string(Notifications::remindersThread)};
        NotificationRequest request{identifierFor(item), std::move(content),
                                    calendar::triggerFor(*at, *systemZone)};
        // Passed without a move because the identifier is still needed on the next line.
        co_await self->platform_.notifications->add(request); // a failed add still counts
        wanted.insert(std::move(request.identifier));
        ++scheduled;
    }

    // Removal comes after adding, so an item that stays in the feed is never without its request.
    // An empty reply leaves `wanted` empty and so clears every pending reminder.
    const auto pending = co_await self->platform_.notifications->pendingRequests();
    std::vector<std::string> stale;
    for (const auto& request : pending)
        if (request.identifier.starts_with(Notifications::reminderPrefix) &&
            !wanted.count(request.identifier))
            stale.push_back(request.identifier);
    if (!stale.empty())
        co_await self->platform_.notifications->removePending(std::move(stale));

    // Lowered before the follow-up is requested, or that refresh could find the flag still up and
    // merely ask again.
    self->busy_ = false;
    if (self->again_) {
        self->again_ = false;
        self->changed();
    }
}

async::Task<std::optional<ReminderReply>> Reminders::fetch(std::shared_ptr<Reminders> self, Url link) {
    auto fetched = co_await FeedCache::fetch<Reply>(self->platform_.queue, self->platform_.http,
                                                    self->platform_.defaults, std::move(link),
                                                    "/api/reminders", "14", std::string(cacheKey));
    // An empty reply rather than nothing: the cache is then not consulted, and the pass removes
    // the reminders still pending. With no items the zone name has no effect.
    if (fetched.unauthorized)
        co_return Reply{self->platform_.clock->zone().name(), {}};
    co_return std::move(fetched.reply);
}

async::Task<std::optional<ReminderReply>> Reminders::cached(std::shared_ptr<Reminders> self) {
    return FeedCache::read<Reply>(self->platform_.queue, self->platform_.defaults, std::string(cacheKey));
}

} // namespace halvio
