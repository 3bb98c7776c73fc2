/*
 * Derives a fixed set of seven entries from a date alone, with no stored state. forDay turns the
 * date into a seed, and pick uses that seed to choose customers, jobs and chores from the constant
 * lists, while times and addresses stay the same every day.
 */
#include "DayPlan.h"

#include <array>
#include <glib.h>

namespace halvio::demo {

namespace {

constexpr std::array customers{"Rivera", "Okafor", "Lindqvist", "Tanaka", "Moreau", "Castillo", "Novak"};
constexpr std::array jobs{"Boiler service", "Leaking tap", "Bathroom quote", "Water heater install",
                          "Drain unblock"};
constexpr std::array chores{"Order copper fittings", "Send invoice", "Renew van insurance", "Call supplier"};

// The remainder wraps a seed of any size into the list, which must not be empty. Seed 2026 picks
// customer 2026 % 7 = 3, "Tanaka", and job 2026 % 5 = 1, "Leaking tap".
template <typename Array> const char* pick(const Array& from, int seed) {
    return from[static_cast<std::size_t>(seed) % from.size()];
}

} // namespace

std::vector<PlanEntry> DayPlan::forDay(GDateTime* day) {
    const int seed = g_date_time_get_day_of_year(day) + g_date_time_get_year(day);
    gchar* dateText = g_date_time_format(day, "%Y-%m-%d");
    const std::string date = dateText;
    g_free(dateText);
    // The date in the id keeps entries of different days apart, and the number separates those of
    // one kind within a day.
    const auto id = [&](const char* prefix, int n) {
        return std::string(prefix) + "-" + date + "-" + std::to_string(n);
    };
    // Offsets 0 to 4 into seven names give five different customers on one day.
    const auto customer = [&](int n) { return std::string(pick(customers, seed + n)); };

    return {
        {PlanEntry::Kind::Appointment, id("appt", 1), 9, 0, pick(jobs, seed),
         customer(0) + ", 12 Elm Street"},
        {PlanEntry::Kind::Appointment, id("appt", 2), 11, 30, pick(jobs, seed + 1),
         customer(1) + ", 4 Mill Lane"},
        {PlanEntry::Kind::Appointment, id("appt", 3), 15, 0, pick(jobs, seed + 2),
         customer(2) + ", 88 Harbour Road"},
        {PlanEntry::Kind::FollowUp, id("follow", 1), 13, 0, "Follow up with " + customer(3),
         "Quote sent last week"},
        {PlanEntry::Kind::FollowUp, id("follow", 2), 17, 15, "Follow up with " + customer(4),
         "Asked about a warranty"},
        {PlanEntry::Kind::ToDo, id("todo", 1), 8, 15, pick(chores, seed), ""},
        {PlanEntry::Kind::ToDo, id("todo", 2), 16, 45, pick(chores, seed + 1), ""},
    };
}

const char* DayPlan::kindName(PlanEntry::Kind kind) {
    switch (kind) {
    case PlanEntry::Kind::Appointment:
        return "Appointment";
    case PlanEntry::Kind::FollowUp:
        return "Follow-up";
    case PlanEntry::Kind::ToDo:
        return "To-do";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

} // namespace halvio::demo
