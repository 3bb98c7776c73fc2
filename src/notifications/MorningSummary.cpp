/*
 * Keeps the user's morning settings in memory and in the defaults, and turns them with the feed
 * into one pending notification per day. A setter publishes the new value to listeners, stores it
 * and starts a debounced refresh, while showing the settings only publishes. A refresh checks
 * permission, the switch and the stored link, gets the days from the feed or else the cache, then
 * clears the old requests and adds new ones. The coroutines are static and hold a shared pointer,
 * so the object lives until they end.
 */
#include "notifications/MorningSummary.h"

#include "async/Debounce.h"
#include "notifications/Calendar.h"
#include "notifications/FeedCache.h"
#include "notifications/Notifications.h"
#include "platform/SharedInstance.h"
#include "session/Session.h"

#include <algorithm>

namespace halvio {

namespace {

// The result points into `days` and holds only while that vector is unchanged. With duplicate
// dates the first entry wins; null means the day is not in the feed.
const MorningDay* entryFor(const std::vector<MorningDay>& days, const std::string& key) {
    const auto it =
        std::find_if(days.begin(), days.end(), [&](const MorningDay& day) { return day.date == key; });
    return it == days.end() ? nullptr : &*it;
}

} // namespace

MorningSummary& MorningSummary::shared() {
    static SharedInstance<MorningSummary> instance;
    // Shared ownership is required: refresh() and sendPreview() call shared_from_this(), which
    // throws on an object no shared_ptr owns.
    return instance.get(
        [](const Platform& platform) { return std::make_shared<MorningSummary>(Token{}, platform); });
}

MorningSummary::MorningSummary(Token, const Platform& platform) : platform_(platform) {
    enabled_ = platform_.defaults->boolean(enabledKey).value_or(true);
    const auto hour = platform_.defaults->integer(hourKey).value_or(defaultHour);
    const auto minute = platform_.defaults->integer(minuteKey).value_or(defaultMinute);
    const auto now = platform_.clock->now();
    // Both values are checked before they are combined: a stored 24:00 falls through to the
    // current time instead of reaching wallTime. The defaults are not rewritten here.
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
        const auto& zone = platform_.clock->zone();
        time_ = calendar::wallTime(calendar::dayOf(now, zone), std::chrono::hours{hour},
                                   std::chrono::minutes{minute}, zone);
    } else {
        time_ = now; // a stored value no clock can show
    }
}

// Emits only on a real change, which lets a listener set the value it was just told about without
// looping. The field is assigned first, so listeners read the new value.
template <typename T> void MorningSummary::publish(T& field, T value) {
    if (field == value)
        return;
    field = std::move(value);
    onChange_.emit();
}

void MorningSummary::setEnabled(bool enabled) {
    publish(enabled_, enabled);
    platform_.defaults->setBoolean(enabledKey, enabled);
    changed();
}

void MorningSummary::setTime(std::chrono::system_clock::time_point time) {
    // Whole instants are compared, so 08:00 today and 08:00 tomorrow count as a change here
    // although the same hour and minute are stored.
    publish(time_, time);
    const auto [hour, minute] = calendar::hourAndMinute(time, platform_.clock->zone());
    platform_.defaults->setInteger(hourKey, hour);
    platform_.defaults->setInteger(minuteKey, minute);
    changed();
}

void MorningSummary::setShowSettings(bool show) {
    publish(showSettings_, show);
}

std::pair<int, int> MorningSummary::hourMinute() const {
    return calendar::hourAndMinute(time_, platform_.clock->zone());
}

// Each call drops the previous wait and starts a new one, so a row of quick changes ends in one
// refresh. The task gets a weak pointer, so waiting does not keep the object alive.
void MorningSummary::changed() {
    pendingChange_.cancel();
    pendingChange_ =
        async::spawn(*platform_.queue,
                     async::afterQuietPeriod<MorningSummary>(platform_.queue.get(), debounce,
                                                             weak_from_this(), &MorningSummary::refreshing));
}

// Only a null entry brings the generic texts; an entry with empty strings is shown as it is. The
// strings are copied, so `entry` need not outlive the call.
NotificationContent MorningSummary::content(const Day* entry) {
    NotificationContent content;
    content.title = entry ? entry->title : std::string(genericTitle);
    content.subtitle = entry ? entry->subtitle : std::string();
    content.body = entry ? entry->body : std::string(genericBody);
    content.sound = true;
    content.threadIdentifier = std::string(Notifications::morningThread);
    return content;
}

async::Task<void> MorningSummary::cancelAll() {
    return Notifications::cancelPending(platform_.notifications, std::string(Notifications::morningPrefix));
}

async::Task<void> MorningSummary::refresh() {
    return refreshing(shared_from_this());
}

async::Task<void> MorningSummary::refreshing(std::shared_ptr<MorningSummary> self) {
    const auto status = co_await self->platform_.notifications->authorizationStatus();
    // Published before the early return below, so the settings view learns of a denial even though
    // nothing gets scheduled.
    self->publish(self->notificationsOff_, status == AuthorizationStatus::Denied);
    if (!Notifications::mayNotify(status) || !self->enabled_) {
        co_await self->cancelAll();
        co_return;
    }
    const auto link = Session::storedLink(*self->platform_.secrets);
    if (!link) {
        co_await self->cancelAll();
        co_return;
    }
    // An engaged but empty list, the answer to a refused key, skips the cache, and each scheduled
    // day then gets the generic text. Only a missing answer falls back to the cache, and
    // cachedDays returns a list in either case, so `*days` is valid further down.
    auto days = co_await fetch(self, *link);
    if (!days)
        days = co_await cachedDays(self);
    // Cleared only after the feed or cache has been read, so the old requests stay in place during
    // a slow download.
    co_await self->cancelAll();

    const auto* zone = &self->platform_.clock->zone();
    // Time and settings are read after the waits above, so a change made during the download is
    // used.
    const auto now = self->platform_.clock->now();
    const auto [hour, minute] = self->hourMinute();
    const auto today = calendar::dayOf(now, *zone);
    for (int offset = 0; offset < daysAhead; ++offset) {
        const auto day = today + date::days{offset};
        const auto fire =
            calendar::wallTime(day, std::chrono::hours{hour}, std::chrono::minutes{minute}, *zone);
        // A moment already past is left out: at 09:00 with a setting of 08:00, today is skipped
        // and the six following days remain.
        if (fire <= now)
            continue;
        // The same key finds the feed entry and completes the identifier, so it has to match the
        // feed's date format, yyyy-MM-dd.
        const auto key = calendar::dateKey(day);
        NotificationRequest request{std::string(Notifications::morningPrefix) + key,
                                    content(entryFor(*days, key)), calendar::triggerFor(fire, *zone)};
        co_await self->platform_.notifications->add(std::move(request)); // a failed day is skipped
    }
}

async::Task<void> MorningSummary::sendPreview() {
    return previewing(shared_from_this());
}

async::Task<void> MorningSummary::previewing(std::shared_ptr<MorningSummary> self) {
    const auto status = co_await self->platform_.notifications->authorizationStatus();
    // Asks only when the user has not decided yet. The answer is not examined: the request is
    // added either way.
    if (status == AuthorizationStatus::NotDetermined)
        co_await self->platform_.notifications->requestAuthorization();
    std::optional<std::vector<Day>> days;
    // Without a stored link the feed is not asked and the preview uses the cached days, or the
    // generic text if today is not among them.
    if (const auto link = Session::storedLink(*self->platform_.secrets))
        days = co_await fetch(self, *link);
    if (!days)
        days = co_await cachedDays(self);
    const auto today =
        calendar::dateKey(calendar::dayOf(self->platform_.clock->now(), self->platform_.clock->zone()));
    NotificationRequest request{std::string(Notifications::previewIdentifier),
                                content(entryFor(*days, today)), TimeIntervalTrigger{previewDelay}};
    co_await self->platform_.notifications->add(std::move(request));
}

async::Task<std::optional<std::vector<MorningDay>>>
MorningSummary::fetch(std::shared_ptr<MorningSummary> self, Url link) {
    auto fetched = co_await FeedCache::fetch<Reply>(self->platform_.queue, self->platform_.http,
                                                    self->platform_.defaults, std::move(link), "/api/morning",
                                                    "3", std::string(cacheKey));
    // An empty list rather than nothing, so that callers do not fall back to cached days once the
    // key is refused.
    if (fetched.unauthorized)
        co_return std::vector<Day>{};
    if (fetched.reply)
        co_return std::move(fetched.reply->days);
    co_return std::nullopt;
}

async::Task<std::vector<MorningDay>> MorningSummary::cachedDays(std::shared_ptr<MorningSummary> self) {
    auto reply = co_await FeedCache::read<Reply>(self->platform_.queue, self->platform_.defaults,
                                                 std::string(cacheKey));
    co_return reply ? std::move(reply->days) : std::vector<Day>{};
}

} // namespace halvio
