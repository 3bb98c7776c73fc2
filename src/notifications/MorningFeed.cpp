/*
 * Turns a feed body into typed days, all or nothing: the first entry that is not an object or
 * lacks a string ends decoding, and the days gathered so far are dropped.
 */
#include "notifications/MorningFeed.h"

#include "notifications/FeedDecoding.h"

namespace halvio {

std::optional<MorningReply> MorningReply::decode(std::string_view body) {
    nlohmann::json parsed;
    const auto days = feed::parseObjectWithArray(body, "days", parsed);
    if (!days)
        return std::nullopt;
    // An empty array is a valid reply with no days, unlike a missing array.
    MorningReply reply;
    reply.days.reserve(days->size());
    for (const auto& entry : *days) {
        if (!entry.is_object())
            return std::nullopt;
        auto date = feed::stringMember(entry, "date");
        auto title = feed::stringMember(entry, "title");
        auto subtitle = feed::stringMember(entry, "subtitle");
        auto text = feed::stringMember(entry, "body");
        if (!date || !title || !subtitle || !text)
            return std::nullopt;
        reply.days.push_back({std::move(*date), std::move(*title), std::move(*subtitle), std::move(*text)});
    }
    return reply;
}

} // namespace halvio
