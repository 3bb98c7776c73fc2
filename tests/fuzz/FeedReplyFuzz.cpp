// Replies of the business's morning and reminder feeds (also as read back from their cache), with
// the reminders' wall times, down to the notifications a refresh schedules from them.

#include "FuzzCheck.h"
#include "FuzzPlatform.h"
#include "async/Spawn.h"
#include "notifications/Calendar.h"
#include "notifications/MorningFeed.h"
#include "notifications/Notifications.h"
#include "notifications/ReminderFeed.h"
#include "notifications/Reminders.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"

#include <cstdio>
#include <date/tz.h>
#include <nlohmann/json.hpp>

using halvio::MorningReply;
using halvio::ReminderReply;
using halvio::Reminders;
using halvio::fuzz::require;
namespace calendar = halvio::calendar;

namespace {

// The zone of the virtual computer, kept apart from the zone a reply names so that conversion
// between the two is exercised.
constexpr std::string_view computerZone = "America/Chicago";

// The keys must be the ones decode() reads, or the round trip fails. The strings must be valid
// UTF-8, because dump() throws on anything else.
std::string encode(const MorningReply& reply) {
    nlohmann::json days = nlohmann::json::array();
    for (const auto& day : reply.days)
        days.push_back(
            {{"date", day.date}, {"title", day.title}, {"subtitle", day.subtitle}, {"body", day.body}});
    return nlohmann::json{{"days", days}}.dump();
}

std::string encode(const ReminderReply& reply) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : reply.items)
        items.push_back({{"id", item.id}, {"at", item.at}, {"title", item.title}, {"body", item.body}});
    return nlohmann::json{{"timezone", reply.timezone}, {"items", items}}.dump();
}

// The minute a text names when the date library writes that minute as exactly this text.
std::optional<date::local_seconds> wallTimeOf(const std::string& text) {
    // The scan is looser than the pattern: it takes 2024-1-5T7:30 and ignores text after the
    // minute. It only extracts numbers; the comparison at the end decides.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // yyyy: four digits, so no year past 9999.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d", &year, &month, &day, &hour, &minute) != 5 || year < 0 ||
        year > 9999)
        return std::nullopt;
    // date::month keeps a single byte, so a month of 257 turns into 1 and passes ok(). Comparing
    // the text below still refuses it.
    const date::year_month_day ymd{date::year{year}, date::month(static_cast<unsigned>(month)),
                                   date::day(static_cast<unsigned>(day))};
    if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    const date::local_seconds wall{date::local_days{ymd} + std::chrono::hours{hour} +
                                   std::chrono::minutes{minute}};
    // Writing the minute back enforces the exact form: 2024-1-5T7:30 comes back as
    // 2024-01-05T07:30 and is refused.
    if (date::format("%Y-%m-%dT%H:%M", wall) != text)
        return std::nullopt;
    return wall;
}

// Padded like the feed's own times so that the two can be compared as strings. Five ints of at
// most 11 characters and four separators fit the buffer.
std::string wallText(const halvio::CalendarTrigger& trigger) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", trigger.year, trigger.month, trigger.day,
                  trigger.hour, trigger.minute);
    return text;
}

// Holds parseWallTime() against the separate reading in wallTimeOf(), then turns the result back
// into clock fields. A local time can exist once, be skipped or occur twice in a zone, and each
// case has its own expected result.
void checkWallTime(const std::string& text, const date::time_zone& zone) {
    const auto parsed = calendar::parseWallTime(text, zone);
    const auto expected = wallTimeOf(text);
    require(parsed.has_value() == expected.has_value(), "exactly the pattern reads as a time");
    if (!parsed)
        return;
    const auto info = zone.get_info(*expected);
    const auto shown = calendar::triggerFor(*parsed, zone);
    // In America/Chicago on 2024-03-10 the offset goes from -6 to -5 hours, so the skipped 02:30
    // has to show as 03:30.
    if (info.result == date::local_info::nonexistent) {
        // Read with the offset before the gap: it shows as late on the clock as the gap is long.
        const auto shift = info.second.offset - info.first.offset;
        require(wallText(shown) == date::format("%Y-%m-%dT%H:%M", *expected + shift),
                "a skipped time moves on by the gap");
    } else {
        require(wallText(shown) == text, "a time shows as itself on the same clock");
        // Both occurrences show the same text, so the instant itself is compared. In
        // America/Chicago 2024-11-03T01:30 must mean 07:30 UTC, not 06:30.
        if (info.result == date::local_info::ambiguous)
            require(*parsed ==
                        date::floor<std::chrono::seconds>(zone.to_sys(*expected, date::choose::latest)),
                    "a repeated time is its later occurrence");
    }
}

// What a refresh must leave pending for a reply, worked out without the scheduler.
std::vector<halvio::NotificationRequest> expectedRequests(const ReminderReply& reply,
                                                          const halvio::async::VirtualLoop& loop) {
    // A zone name that is not found falls back to the computer's zone.
    const auto* zone = calendar::zoneNamed(reply.timezone);
    if (!zone)
        zone = &loop.zone();
    // Whole seconds: every read time is one, so this is the same line as the clock's own.
    const auto earliest = date::floor<std::chrono::seconds>(loop.now()) + Reminders::lead;
    std::vector<halvio::NotificationRequest> requests;
    std::size_t added = 0;
    for (const auto& item : reply.items) {
        // The cap counts accepted items before duplicates are merged, so an item that replaces
        // another still uses up a place and the list can end up shorter than the cap.
        if (added == Reminders::cap)
            break;
        const auto at = calendar::parseWallTime(item.at, *zone);
        // Unreadable times and times not strictly later than the limit are passed over without
        // counting towards the cap.
        if (!at || *at <= earliest)
            continue;
        ++added;
        // The time is read in the reply's zone but the trigger is in the computer's: 09:00 in New
        // York becomes 08:00 in Chicago.
        halvio::NotificationRequest request{
            Reminders::identifierFor(item),
            {item.title, "", item.body, true, std::string(halvio::Notifications::remindersThread)},
            calendar::triggerFor(*at, loop.zone())};
        require(request.identifier == "reminder-" + item.id + "@" + item.at,
                "an identifier names id and time");
        // For a repeated identifier the later item's content wins but keeps the earlier one's
        // position in the list.
        const auto same = std::find_if(requests.begin(), requests.end(), [&](const auto& other) {
            return other.identifier == request.identifier;
        });
        if (same != requests.end())
            *same = std::move(request);
        else
            requests.push_back(std::move(request));
    }
    return requests;
}

// Runs a real refresh against the fakes and compares what it leaves behind with the decoded reply.
// An empty reply stands for a body that did not decode.
void checkScheduling(std::string_view body, const std::optional<ReminderReply>& reply) {
    halvio::fuzz::FuzzPlatform fakes;
    fakes.loop->setZone(computerZone);
    fakes.secrets->add(halvio::build::keychainService, halvio::Session::credentialAccount, "Halvio sign-in",
                       "https://acme." + std::string(halvio::build::serviceDomain) +
                           "/?key=abcdefghijklmnop");
    // The reply is queued before the loop runs, so the fetch finds it waiting.
    fakes.http->replyJson(200, std::string(body));
    halvio::async::spawn(*fakes.loop, Reminders::shared().refresh());
    // Drives the spawned refresh until nothing is left to run; the checks below depend on its
    // having finished.
    fakes.loop->runUntilIdle();
    require(fakes.http->sent().size() == 1, "one fetch per refresh");
    const auto cached = fakes.defaults->bytes(Reminders::cacheKey);
    if (!reply) {
        require(!cached && fakes.notifications->pending().empty(),
                "a bad reply schedules and caches nothing");
        return;
    }
    require(cached == std::string(body), "a good reply is cached as it came");
    require(fakes.notifications->pending() == expectedRequests(*reply, *fakes.loop),
            "a refresh schedules exactly the coming items");
}

} // namespace

// The same bytes are tried as both kinds of reply. Scheduling is checked even when they decode as
// neither, since a bad body must leave nothing behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto body = halvio::fuzz::text(data, size);

    if (const auto morning = MorningReply::decode(body)) {
        const auto again = MorningReply::decode(encode(*morning));
        require(again && again->days == morning->days, "a morning reply reads back the same");
    }

    const auto reminders = ReminderReply::decode(body);
    if (reminders) {
        const auto again = ReminderReply::decode(encode(*reminders));
        require(again && again->timezone == reminders->timezone && again->items == reminders->items,
                "a reminder reply reads back the same");
        const auto* zone = calendar::zoneNamed(reminders->timezone);
        const auto& utc = *calendar::zoneNamed("Etc/UTC");
        for (const auto& item : reminders->items) {
            // UTC steps in for an unknown zone and has no clock changes. The second check uses a
            // zone that has them, so skipped and repeated times can be reached whatever zone the
            // reply names.
            checkWallTime(item.at, zone ? *zone : utc);
            checkWallTime(item.at, *calendar::zoneNamed(computerZone));
        }
    }
    checkScheduling(body, reminders);
    return 0;
}
