/*
 * Builds the two JSON feeds of the demo service from DayPlan: a summary per day for the morning,
 * and an item per plan entry for the reminders, plus one that falls a few minutes from now. Both
 * count days from today in the business's own zone, through localDay. GLib objects are counted by
 * hand here: a GDateTime returned by a helper belongs to the caller, who must unref it, while a
 * zone read from a GDateTime is borrowed.
 */
#include "BusinessFeeds.h"

#include "DayPlan.h"

#include <algorithm>
#include <glib.h>
#include <string>

namespace halvio::demo {

namespace {

std::string format(GDateTime* time, const char* pattern) {
    // GLib allocates this text, so it is copied and then released with g_free. The pattern must be
    // one GLib accepts, as a null result cannot become a std::string.
    gchar* text = g_date_time_format(time, pattern);
    std::string result = text;
    g_free(text);
    return result;
}

// Noon (clear of clock changes) of today + `offset` in the business's zone (an unknown zone reads as UTC).
GDateTime* localDay(const Business& business, GDateTime* now, int offset) {
    GTimeZone* zone = g_time_zone_new_identifier(business.timezone.c_str());
    if (zone == nullptr)
        zone = g_time_zone_new_utc();
    GDateTime* local = g_date_time_to_timezone(now, zone);
    GDateTime* noon = g_date_time_new(zone, g_date_time_get_year(local), g_date_time_get_month(local),
                                      g_date_time_get_day_of_month(local), 12, 0, 0);
    // Adds calendar days and not spans of 24 hours, so noon stays noon across a clock change.
    GDateTime* day = g_date_time_add_days(noon, offset);
    g_date_time_unref(noon);
    g_date_time_unref(local);
    // The returned day keeps its own reference to the zone, so this one can go.
    g_time_zone_unref(zone);
    return day;
}

GDateTime* at(GDateTime* day, int hour, int minute) {
    GTimeZone* zone = g_date_time_get_timezone(day);
    return g_date_time_new(zone, g_date_time_get_year(day), g_date_time_get_month(day),
                           g_date_time_get_day_of_month(day), hour, minute, 0);
}

} // namespace

nlohmann::json BusinessFeeds::morning(const Business& business, GDateTime* now, int days) {
    nlohmann::json list = nlohmann::json::array();
    for (int offset = 0; offset < days; ++offset) {
        GDateTime* day = localDay(business, now, offset);
        const auto plan = DayPlan::forDay(day);
        int appointments = 0, followUps = 0, toDos = 0;
        std::string body;
        for (const auto& entry : plan) {
            // The comparison adds 1 or 0.
            appointments += entry.kind == PlanEntry::Kind::Appointment;
            followUps += entry.kind == PlanEntry::Kind::FollowUp;
            toDos += entry.kind == PlanEntry::Kind::ToDo;
            if (entry.kind == PlanEntry::Kind::Appointment) {
                // Room for "23:59" and its terminator; hours are not padded but minutes are, so
                // five past nine reads 9:05.
                char time[8];
                g_snprintf(time, sizeof time, "%d:%02d", entry.hour, entry.minute);
                body += (body.empty() ? "" : "; ") + std::string(time) + " " + entry.title;
            }
        }
        list.push_back(
            {{"date", format(day, "%Y-%m-%d")},
             {"title", "Good morning, " + business.name},
             {"subtitle", std::to_string(appointments) + " appointments, " + std::to_string(followUps) +
                              " follow-ups, " + std::to_string(toDos) + " to-dos"},
             {"body", body}});
        g_date_time_unref(day);
    }
    return {{"days", list}};
}

nlohmann::json BusinessFeeds::reminders(const Business& business, GDateTime* now, int days) {
    nlohmann::json items = nlohmann::json::array();
    for (int offset = 0; offset < days; ++offset) {
        GDateTime* day = localDay(business, now, offset);
        for (const auto& entry : DayPlan::forDay(day)) {
            GDateTime* start = at(day, entry.hour, entry.minute);
            const bool appointment = entry.kind == PlanEntry::Kind::Appointment;
            // An appointment is announced half an hour ahead: one at 09:00 fires at 08:30 while
            // its title still says 09:00. Other entries fire at their own time.
            GDateTime* fire = g_date_time_add_minutes(start, appointment ? -30 : 0);
            const auto title = appointment ? entry.title + " at " + format(start, "%H:%M") : entry.title;
            items.push_back({{"id", entry.id},
                             {"at", format(fire, "%Y-%m-%dT%H:%M")},
                             {"title", title},
                             {"body", entry.detail.empty() ? DayPlan::kindName(entry.kind) : entry.detail}});
            g_date_time_unref(fire);
            g_date_time_unref(start);
        }
        g_date_time_unref(day);
    }
    // The next whole five minutes at least two minutes ahead, so the id is stable for a while.
    GDateTime* local = localDay(business, now, 0);
    // Borrowed from local, which must therefore stay alive until the zone has been used.
    GTimeZone* zone = g_date_time_get_timezone(local);
    GDateTime* here = g_date_time_to_timezone(now, zone);
    // The last % 5 turns a full step of 5 into 0, so 2 to 6 minutes are added. At minute 13, 15 is
    // already a multiple and 2 are added; at minute 14, 16 leaves 1, so 2 + 4 lead to minute 20.
    // Minutes 9 to 13 all give 15 and so the same id.
    GDateTime* ahead = g_date_time_add_minutes(here, 2 + (5 - (g_date_time_get_minute(here) + 2) % 5) % 5);
    const auto soon = format(ahead, "%Y-%m-%dT%H:%M");
    items.push_back({{"id", "soon-" + soon},
                     {"at", soon},
                     {"title", "Call back " + business.ownerName},
                     {"body", "A reminder from the demo service"}});
    g_date_time_unref(ahead);
    g_date_time_unref(here);
    g_date_time_unref(local);
    // In time order, as the hosted feed lists them: a program keeping only the first ones keeps
    // the soonest.
    std::stable_sort(items.begin(), items.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        // The times have a fixed width from year down to minute, so text order is time order.
        // Items with equal times keep the order they were added in.
        return a.at("at").get<std::string>() < b.at("at").get<std::string>();
    });
    // The times carry no offset, so the zone is named beside them.
    return {{"timezone", business.timezone}, {"items", items}};
}

} // namespace halvio::demo
