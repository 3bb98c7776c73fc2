#pragma once

#include <string>
#include <vector>

typedef struct _GDateTime GDateTime;

namespace halvio::demo {

// One thing on a business's day.
struct PlanEntry {
    enum class Kind { Appointment, FollowUp, ToDo };
    Kind kind;
    std::string id;
    int hour;
    int minute;
    std::string title;
    std::string detail;
};

// The made-up day of a business: the same date always gives the same entries, so the page and
// both feeds agree.
class DayPlan {
public:
    // `day` is a local date-time in the business's zone; only its date counts.
    static std::vector<PlanEntry> forDay(GDateTime* day);
    static const char* kindName(PlanEntry::Kind kind);
};

} // namespace halvio::demo
