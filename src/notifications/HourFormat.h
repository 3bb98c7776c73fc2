#pragma once

#include <string_view>

namespace halvio::notifications {

// How the desktop's clock shows hours: 0–23, or 1–12 with AM and PM.
enum class HourFormat { TwentyFour, Twelve };

// An hour as a clock face in that format shows it.
struct ShownHour {
    int hour = 0;
    bool pm = false;

    bool operator==(const ShownHour&) const = default;
};

// GNOME's `clock-format` setting ("24h" or "12h"); anything else is the 24-hour clock, which
// needs no AM or PM to be read right.
constexpr HourFormat hourFormatNamed(std::string_view setting) {
    return setting == "12h" ? HourFormat::Twelve : HourFormat::TwentyFour;
}

// Midnight is 12 AM and noon 12 PM on a 12-hour clock.
constexpr ShownHour shownHour(int hour, HourFormat format) {
    if (format == HourFormat::TwentyFour)
        return {hour, false};
    const int onFace = hour % 12 == 0 ? 12 : hour % 12;
    return {onFace, hour >= 12};
}

// The hour of the day (0–23) that a clock face shows.
constexpr int hourOfDay(ShownHour shown, HourFormat format) {
    if (format == HourFormat::TwentyFour)
        return shown.hour;
    return shown.hour % 12 + (shown.pm ? 12 : 0);
}

} // namespace halvio::notifications
