#pragma once

#include "Business.h"

#include <nlohmann/json.hpp>

typedef struct _GDateTime GDateTime;

namespace halvio::demo {

// The two feeds of the business programming interface, built from the business's day plans in
// its own time zone.
class BusinessFeeds {
public:
    // {"days": [{date, title, subtitle, body}]} for `days` days from today.
    static nlohmann::json morning(const Business& business, GDateTime* now, int days);
    // {"timezone", "items": [{id, at, title, body}]}; appointments pop up 30 minutes early, and one
    // item a few minutes ahead lets a run see a reminder arrive.
    static nlohmann::json reminders(const Business& business, GDateTime* now, int days);
};

} // namespace halvio::demo
