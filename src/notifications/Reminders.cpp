#include "notifications/Reminders.h"

#include "async/Debounce.h"
#include "notifications/Calendar.h"
#include "notifications/FeedClient.h"
#include "notifications/Notifications.h"
#include "platform/SharedInstance.h"
#include "session/Keychain.h"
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

std::optional<Url> Reminders::storedLink() const {
    const auto text = Keychain::read(*platform_.secrets, Session::credentialAccount);
    return text ? Url::parse(*text) : std::nullopt;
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
    if (status != AuthorizationStatus::Authorized && status != AuthorizationStatus::Provisional) {
        co_await self->cancelAll();
        co_return;
    }
    const auto link = self->storedLink();
    if (!link) {
        co_await self->cancelAll();
        co_return;
    }
    auto reply = co_await fetch(self, *link);
    if (!reply)
        reply = self->cached();
    if (!reply)
        co_return; // nothing to go on: what is scheduled keeps firing
    if (self->busy_) {
        self->again_ = true;
        co_return;
    }
    co_await schedule(self, std::move(*reply));
}

async::Task<void> Reminders::schedule(std::shared_ptr<Reminders> self, Reply reply) {
    self->busy_ = true;
    const auto* systemZone = &self->platform_.clock->zone();
    const auto* replyZone = calendar::zoneNamed(reply.timezone);
    if (!replyZone)
        replyZone = systemZone;
    const auto now = self->platform_.clock->now();
    std::set<std::string> wanted;
    std::size_t scheduled = 0;
    for (const auto& item : reply.items) {
        if (scheduled >= cap)
            break;
        const auto at = calendar::parseWallTime(item.at, *replyZone);
        if (!at || *at <= now + lead)
            continue;
        NotificationContent content{item.title, "", item.body, true,
                                    std::string(Notifications::remindersThread)};
        NotificationRequest request{identifierFor(item), std::move(content),
                                    calendar::triggerFor(*at, *systemZone)};
        co_await self->platform_.notifications->add(request); // a failed add still counts
        wanted.insert(std::move(request.identifier));
        ++scheduled;
    }

    const auto pending = co_await self->platform_.notifications->pendingRequests();
    std::vector<std::string> stale;
    for (const auto& request : pending)
        if (request.identifier.starts_with(Notifications::reminderPrefix) &&
            !wanted.count(request.identifier))
            stale.push_back(request.identifier);
    if (!stale.empty())
        co_await self->platform_.notifications->removePending(std::move(stale));

    self->busy_ = false;
    if (self->again_) {
        self->again_ = false;
        self->changed();
    }
}

async::Task<std::optional<ReminderReply>> Reminders::fetch(std::shared_ptr<Reminders> self, Url link) {
    const auto answer =
        co_await FeedClient::get(self->platform_.http, std::move(link), "/api/reminders", "14");
    switch (answer.kind) {
    case FeedAnswer::Kind::Unauthorized:
        self->platform_.defaults->remove(cacheKey);
        co_return Reply{self->platform_.clock->zone().name(), {}};
    case FeedAnswer::Kind::Body:
        if (auto reply = Reply::decode(answer.body)) {
            self->platform_.defaults->setBytes(cacheKey, answer.body);
            co_return std::move(*reply);
        }
        co_return std::nullopt;
    case FeedAnswer::Kind::Failed:
        break;
    }
    co_return std::nullopt;
}

std::optional<ReminderReply> Reminders::cached() const {
    const auto bytes = platform_.defaults->bytes(cacheKey);
    return bytes ? Reply::decode(*bytes) : std::nullopt;
}

} // namespace halvio
