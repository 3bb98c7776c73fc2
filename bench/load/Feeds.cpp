/*
 * Builds the JSON replies that the load cases are fed, with times worked out from the moment
 * passed in. The same count and moment give the same text, as nothing is random.
 */
#include "Feeds.h"

#include <algorithm>
#include <array>
#include <date/date.h>
#include <nlohmann/json.hpp>
#include <string_view>

namespace halvio::bench {

namespace {

constexpr std::array<std::string_view, 8> customers{"Maria Jensen",    "Okafor Bakery", "Tom Lindqvist",
                                                    "Greenway Dental", "Ana Ruiz",      "Harbour Café",
                                                    "Peter Novak",     "Lena Schmidt"};
constexpr std::array<std::string_view, 6> jobs{"Boiler service",          "Leaking kitchen tap",
                                               "Quote: bathroom refit",   "Radiator bleed and check",
                                               "Follow-up: invoice 2291", "Install outdoor socket"};

} // namespace

std::string remindersReply(int count, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto first = floor<minutes>(now) - hours{24};
    const auto span = duration_cast<minutes>(hours{24 * 14});
    auto items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the items evenly in whole minutes. The span is
        // 20,160 minutes, so with 10,000 items, item 1 falls 2 minutes after the first and item
        // 5,000 falls 10,080 minutes, or seven days, after it. The index stays below the count, so
        // no item reaches the end of the span.
        const auto at = first + span * i / std::max(count, 1);
        const auto which = static_cast<std::size_t>(i);
        // The index makes each id unique within a reply. Titles do repeat: 6 jobs and 8 customers
        // come round together every 24 items.
        items.push_back({{"id", "job-" + std::to_string(100000 + i)},
                         {"at", date::format("%Y-%m-%dT%H:%M", at)},
                         {"title", std::string(jobs[which % jobs.size()]) + " – " +
                                       std::string(customers[which % customers.size()])},
                         {"body", "14 Elm Street. Bring the long wrench and the spare washers."}});
    }
    return nlohmann::json{{"timezone", "UTC"}, {"items", std::move(items)}}.dump();
}

std::string morningReply(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    auto days = nlohmann::json::array();
    for (int offset = 0; offset < 3; ++offset) {
        // Cutting to the UTC day first makes the offsets 0, 1 and 2 give today, tomorrow and the
        // day after, with 6, 7 and 8 jobs.
        const auto day = floor<date::days>(now) + date::days{offset};
        days.push_back({{"date", date::format("%Y-%m-%d", day)},
                        {"title", "Good morning, Acme Plumbing"},
                        {"subtitle", std::to_string(6 + offset) + " jobs today"},
                        {"body", "First: Boiler service at 08:30, Maria Jensen."}});
    }
    return nlohmann::json{{"days", std::move(days)}}.dump();
}

} // namespace halvio::bench
