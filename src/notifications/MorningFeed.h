#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio {

// One day of the business's morning summary feed.
struct MorningDay {
    std::string date; // "yyyy-MM-dd"
    std::string title;
    std::string subtitle;
    std::string body;

    friend bool operator==(const MorningDay&, const MorningDay&) = default;
};

struct MorningReply {
    std::vector<MorningDay> days;

    // Every listed key is required and holds a string; one bad day rejects the whole reply.
    static std::optional<MorningReply> decode(std::string_view body);
};

} // namespace halvio
