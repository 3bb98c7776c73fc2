#include "platform/linux/SystemClock.h"

#include <cstdlib>
#include <date/tz.h>
#include <string_view>

namespace halvio {

namespace {
const date::time_zone* zoneNamed(std::string_view name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}
} // namespace

const date::time_zone& SystemClock::zone() const {
    // TZ names the user's zone where it is set (":Area/City" or "Area/City"); otherwise the
    // system's /etc/localtime, then UTC.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name = tz;
        if (name.front() == ':')
            name.remove_prefix(1);
        if (const auto* zone = zoneNamed(name))
            return *zone;
    }
    try {
        return *date::current_zone();
    } catch (const std::exception&) {
        return *zoneNamed("Etc/UTC");
    }
}

} // namespace halvio
