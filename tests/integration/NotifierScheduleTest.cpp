/*
 * Checks how a stored request becomes an instant, a place in the delivery plan, a sleep and
 * finally a desktop notification, using fixed times and no agent process or mock daemon.
 * fireInstant resolves a request in a given zone, planDeliveries splits a list into what is due
 * and the next instant, and sleepBefore turns such an instant into a bounded wait. The remaining
 * tests cover the text and hints of a notification, and the settings path and commands chosen for
 * a desktop. Most are tables of input and expected result, so a new case is usually one more row.
 */
#include "notifier/DeliveryPlan.h"
#include "notifier/DesktopNotification.h"
#include "notifier/NotificationPreferences.h"

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

namespace halvio::notifier {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Adds the time of day to the day's midnight in UTC without any zone lookup, so the expected
// instants do not come from the time zone data that the tests exercise.
TimePoint utc(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
    return TimePoint{date::sys_days{date::year{year} / date::month{month} / date::day{day}} +
                     std::chrono::hours{hour} + std::chrono::minutes{minute} + std::chrono::seconds{second}};
}

// Has no stored instant, so fireInstant can work only from the trigger's wall time and the zone
// passed to it.
StoredRequest calendar(std::string identifier, CalendarTrigger trigger) {
    return {0, {std::move(identifier), {"t", "", "", true, ""}, trigger}, std::nullopt};
}

// The trigger's one second is a filler that matches none of the instants used here: a result
// counted from it instead of read from firesAt would fail.
StoredRequest interval(std::string identifier, TimePoint firesAt) {
    return {0, {std::move(identifier), {"t", "", "", true, ""}, TimeIntervalTrigger{1s}}, firesAt};
}

TEST(NotifierSchedule, CalendarTriggerFiresAtItsWallTimeInTheZoneOfTheMoment) {
    struct Case {
        const char* zone;
        CalendarTrigger trigger;
        std::optional<TimePoint> fires;
    };
    // Berlin is one hour ahead of UTC in early March, so 09:00 there is 08:00 UTC. Lord Howe moves
    // its clocks by only half an hour: 02:00 to 02:30 is skipped, and 02:15 gives the end of the
    // gap, 15:30 UTC the day before, which code assuming a full hour would miss. The limits are
    // rounded inwards to whole seconds, floor at the maximum and ceil at the minimum, since
    // rounding outwards would leave the clock's range.
    const std::vector<Case> cases = {
        {"Etc/UTC", {2026, 3, 2, 9, 0}, utc(2026, 3, 2, 9, 0)},
        {"Europe/Berlin", {2026, 3, 2, 9, 0}, utc(2026, 3, 2, 8, 0)},
        {"America/New_York", {2026, 3, 2, 9, 0}, utc(2026, 3, 2, 14, 0)},
        {"Asia/Kolkata", {2026, 3, 2, 7, 15}, utc(2026, 3, 2, 1, 45)},
        // Skipped by the change to summer time: the first instant after the gap (03:00 EDT).
        {"America/New_York", {2026, 3, 8, 2, 30}, utc(2026, 3, 8, 7, 0)},
        // Repeated by the change back: its first occurrence (01:30 EDT).
        {"America/New_York", {2026, 11, 1, 1, 30}, utc(2026, 11, 1, 5, 30)},
        {"Australia/Lord_Howe", {2026, 10, 4, 2, 15}, utc(2026, 10, 3, 15, 30)},
        {"Etc/UTC", {2028, 2, 29, 23, 59}, utc(2028, 2, 29, 23, 59)},
        // Wall times that never exist never fire.
        {"Etc/UTC", {2026, 2, 29, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 4, 31, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 13, 1, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 0, 1, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 3, 0, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 3, -1, 9, 0}, std::nullopt},
        {"Etc/UTC", {2026, 3, 2, 24, 0}, std::nullopt},
        {"Etc/UTC", {2026, 3, 2, 9, 60}, std::nullopt},
        {"Etc/UTC", {2026, 3, 2, -1, 0}, std::nullopt},
        {"Etc/UTC", {0, 3, 2, 9, 0}, std::nullopt},
        // Beyond the clock's nanoseconds (1677 to 2262): at its ends, still after or before every other.
        {"Etc/UTC",
         {2300, 1, 1, 9, 0},
         TimePoint{std::chrono::floor<std::chrono::seconds>(TimePoint::max())}},
        {"Etc/UTC",
         {9999, 12, 31, 23, 59},
         TimePoint{std::chrono::floor<std::chrono::seconds>(TimePoint::max())}},
        {"Etc/UTC", {1600, 1, 1, 9, 0}, TimePoint{std::chrono::ceil<std::chrono::seconds>(TimePoint::min())}},
    };
    for (const auto& c : cases) {
        const auto& t = c.trigger;
        // Names the row in a failure message. EXPECT_EQ lets the remaining rows run after one has
        // failed.
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(t.year) + "-" + std::to_string(t.month) +
                     "-" + std::to_string(t.day) + " " + std::to_string(t.hour) + ":" +
                     std::to_string(t.minute));
        EXPECT_EQ(fireInstant(calendar("c", t), *date::locate_zone(c.zone)), c.fires);
    }
}

TEST(NotifierSchedule, IntervalTriggerFiresAtItsStoredInstantWhateverTheZone) {
    const auto at = utc(2026, 3, 2, 9, 0, 30);
    // The two zones are 25 hours apart (UTC+14 and UTC-11), so any use of the zone would show.
    EXPECT_EQ(fireInstant(interval("i", at), *date::locate_zone("Pacific/Kiritimati")), at);
    EXPECT_EQ(fireInstant(interval("i", at), *date::locate_zone("Pacific/Pago_Pago")), at);
}

TEST(NotifierSchedule, PlanListsDueRequestsEarliestFirstAndTheNextInstant) {
    const auto& zone = *date::locate_zone("Europe/Berlin");
    // 10:00 in Berlin. The calendar rows are Berlin wall times and the interval rows are instants,
    // so the plan has to bring both to one scale before it can sort them.
    const auto now = utc(2026, 3, 2, 9, 0);
    const std::vector<StoredRequest> pending = {
        interval("later", now + 90s),
        calendar("fell due while off", {2026, 3, 1, 7, 0}),
        interval("exactly now", now),
        calendar("never", {2026, 2, 30, 7, 0}),
        interval("a moment ago", now - 1ms),
        calendar("tomorrow", {2026, 3, 3, 7, 0}),
        interval("also a moment ago", now - 1ms),
        calendar("soonest ahead", {2026, 3, 2, 10, 1}), // 09:01 UTC
    };

    const DeliveryPlan plan = planDeliveries(pending, now, zone);

    std::vector<std::string> due;
    for (const auto& s : plan.due)
        due.push_back(s.request.identifier);
    // A request due exactly now counts as due. The two that share an instant keep their order from
    // the pending list, so the sort has to be stable.
    EXPECT_EQ(due, (std::vector<std::string>{"fell due while off", "a moment ago", "also a moment ago",
                                             "exactly now"}));
    // 10:01 in Berlin comes 60 s from now, ahead of "later" at 90 s although it stands last in the
    // list. The request for 30 February is neither due nor next, and alone it leaves no next
    // instant at all.
    EXPECT_EQ(plan.next, now + 60s);
    EXPECT_EQ(planDeliveries({}, now, zone).next, std::nullopt);
    EXPECT_EQ(planDeliveries({calendar("never", {2026, 2, 30, 7, 0})}, now, zone).next, std::nullopt);
}

TEST(NotifierSchedule, SleepLastsUntilTheNextInstantButAtMostTheLongest) {
    const auto now = utc(2026, 3, 2, 9, 0);
    // One nanosecond ahead rounds up to 1 ms: rounded down to 0, the agent would wake before the
    // instant and find nothing due. A past instant gives 0 rather than a negative sleep, and none
    // at all gives the full 60 s.
    const std::vector<std::pair<std::optional<TimePoint>, std::chrono::milliseconds>> cases = {
        {std::nullopt, 60s},    {now - 1h, 0ms},          {now, 0ms},       {now + 1ns, 1ms},
        {now + 1200ms, 1200ms}, {now + 59999ms, 59999ms}, {now + 60s, 60s}, {now + 2h, 60s},
    };
    for (const auto& [next, sleep] : cases)
        EXPECT_EQ(sleepBefore(next, now, 60s), sleep) << (next ? (*next - now).count() : -1);
}

TEST(NotifierSchedule, NotificationCarriesTheContentAndHints) {
    struct Case {
        const char* name;
        NotificationContent content;
        bool markup;
        std::string summary;
        std::string body;
        std::optional<std::string> soundName;
        std::string category;
    };
    // Markup characters are escaped only in the body, so "A < B" stays as it is in the summary.
    // Each invalid sequence in the text becomes U+FFFD (ef bf bd in UTF-8). The category is built
    // byte by byte: the two bytes of the accented letter give two hyphens, and the lone invalid
    // byte gives one.
    const std::vector<Case> cases = {
        {"subtitle on the first line, in bold",
         {"Good morning", "Tuesday", "3 jobs today", true, "morning"},
         true,
         "Good morning",
         "<b>Tuesday</b>\n3 jobs today",
         "message-new-instant",
         "x-halvio.morning"},
        {"plain where the service reads no markup",
         {"Good morning", "Tuesday", "3 jobs today", true, "morning"},
         false,
         "Good morning",
         "Tuesday\n3 jobs today",
         "message-new-instant",
         "x-halvio.morning"},
        {"markup characters are text",
         {"A < B", "x & y", "<i>not</i>", true, ""},
         true,
         "A < B",
         "<b>x &amp; y</b>\n&lt;i&gt;not&lt;/i&gt;",
         "message-new-instant",
         ""},
        {"no subtitle",
         {"T", "", "Body", false, "thread"},
         true,
         "T",
         "Body",
         std::nullopt,
         "x-halvio.thread"},
        {"subtitle only", {"T", "Sub", "", true, ""}, false, "T", "Sub", "message-new-instant", ""},
        {"invalid UTF-8 is replaced",
         {"\xff"
          "T",
          "", "B\xc3", true, "\xfe"},
         false,
         "\xef\xbf\xbdT",
         "B\xef\xbf\xbd",
         "message-new-instant",
         "x-halvio.-"},
        {"a thread of other characters keeps to the category's own",
         {"T", "", "B", true, "r\u00e9minders.due 2"},
         false,
         "T",
         "B",
         "message-new-instant",
         "x-halvio.r--minders-due-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = desktopNotificationFor(c.content, c.markup, "com.example.App");
        EXPECT_EQ(n.appName, "Halvio");
        EXPECT_EQ(n.summary, c.summary);
        EXPECT_EQ(n.body, c.body);
        EXPECT_EQ(n.desktopEntry, "com.example.App");
        EXPECT_EQ(n.appIcon, "com.example.App");
        EXPECT_EQ(n.soundName, c.soundName);
        // A notification either names a sound or asks for silence, never both and never neither.
        EXPECT_EQ(n.suppressSound, !c.soundName.has_value());
        EXPECT_EQ(n.category, c.category);
        EXPECT_EQ(n.actions, (std::vector<std::string>{"default", "Open"}));
    }
}

TEST(NotifierSchedule, GnomeSettingsPathFollowsGnomeSettingsNaming) {
    // Letters become lower case, and dots and underscores become hyphens, while digits and hyphens
    // stay. The slashes at both ends belong to the path, as GSettings requires.
    EXPECT_EQ(gnomeNotificationSettingsPath("com.halvio.Desktop"),
              "/org/gnome/desktop/notifications/application/com-halvio-desktop/");
    EXPECT_EQ(gnomeNotificationSettingsPath("org.Example_App.Beta-2"),
              "/org/gnome/desktop/notifications/application/org-example-app-beta-2/");
}

TEST(NotifierSchedule, NotificationSettingsCommandsFollowTheDesktop) {
    using Commands = std::vector<std::vector<std::string>>;
    const Commands gnome = {{"gnome-control-center", "notifications"}};
    const Commands plasma = {{"systemsettings", "kcm_notifications"},
                             {"systemsettings5", "kcm_notifications"}};
    EXPECT_EQ(notificationSettingsCommands("GNOME"), gnome);
    // The desktop is a colon-separated list, as in XDG_CURRENT_DESKTOP, and a match in any
    // position counts, whatever its case.
    EXPECT_EQ(notificationSettingsCommands("ubuntu:GNOME"), gnome);
    EXPECT_EQ(notificationSettingsCommands("gnome"), gnome);
    EXPECT_EQ(notificationSettingsCommands("KDE"), plasma);
    EXPECT_EQ(notificationSettingsCommands("XFCE"), (Commands{{"xfce4-notifyd-config"}}));
    EXPECT_EQ(notificationSettingsCommands(""), Commands{});
    EXPECT_EQ(notificationSettingsCommands("sway"), Commands{});
    // Entries are compared whole, so a name that merely begins with GNOME gets no command, just
    // like an unknown desktop or an empty value.
    EXPECT_EQ(notificationSettingsCommands("GNOME-Flashback"), Commands{});
}

} // namespace
} // namespace halvio::notifier
