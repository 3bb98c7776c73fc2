#pragma once

#include <chrono>
#include <string>
#include <variant>

namespace halvio {

struct NotificationContent {
    std::string title;
    std::string subtitle; // empty: none
    std::string body;
    bool sound = true; // the desktop's default notification sound
    std::string threadIdentifier;

    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

// Fires at this wall time in the local time zone; does not repeat.
struct CalendarTrigger {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    friend bool operator==(const CalendarTrigger&, const CalendarTrigger&) = default;
};

// Fires once, this long after the request was added.
struct TimeIntervalTrigger {
    std::chrono::milliseconds interval{0};

    friend bool operator==(const TimeIntervalTrigger&, const TimeIntervalTrigger&) = default;
};

using NotificationTrigger = std::variant<CalendarTrigger, TimeIntervalTrigger>;

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    NotificationTrigger trigger;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

} // namespace halvio
