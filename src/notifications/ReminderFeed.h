#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio {

// One thing of the business that pops up at a time.
struct ReminderItem {
    std::string id;
    std::string at; // wall time in the reply's zone, "yyyy-MM-ddTHH:mm"
    std::string title;
    std::string body;

    friend bool operator==(const ReminderItem&, const ReminderItem&) = default;
};

struct ReminderReply {
    std::string timezone;
    std::vector<ReminderItem> items;

    // Every listed key is required and holds a string; one bad item rejects the whole reply.
    static std::optional<ReminderReply> decode(std::string_view body);
};

} // namespace halvio
