/*
 * Turns a feed body into a time zone name and its items, all or nothing. The times stay text here
 * and are interpreted only when reminders are scheduled.
 */
#include "notifications/ReminderFeed.h"

#include "notifications/FeedDecoding.h"

namespace halvio {

std::optional<ReminderReply> ReminderReply::decode(std::string_view body) {
    nlohmann::json parsed;
    const auto items = feed::parseObjectWithArray(body, "items", parsed);
    if (!items)
        return std::nullopt;
    // Only the array was moved out of `parsed`, so its other members can still be read.
    auto timezone = feed::stringMember(parsed, "timezone");
    if (!timezone)
        return std::nullopt;
    // An empty array is valid and gives a reply without items.
    ReminderReply reply{std::move(*timezone), {}};
    reply.items.reserve(items->size());
    for (const auto& entry : *items) {
        if (!entry.is_object())
            return std::nullopt;
        auto id = feed::stringMember(entry, "id");
        auto at = feed::stringMember(entry, "at");
        auto title = feed::stringMember(entry, "title");
        auto text = feed::stringMember(entry, "body");
        if (!id || !at || !title || !text)
            return std::nullopt;
        reply.items.push_back({std::move(*id), std::move(*at), std::move(*title), std::move(*text)});
    }
    return reply;
}

} // namespace halvio
