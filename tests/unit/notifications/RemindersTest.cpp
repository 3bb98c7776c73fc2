/*
 * Runs the reminder scheduler against a fake platform, from the feed reply to the pending
 * notifications. A refresh fetches the items, drops those that are malformed or too close,
 * schedules up to fifty, and removes "reminder-" requests that no longer belong. If the feed fails
 * it uses the cached reply, and without a usable one it leaves things as they are. The last two
 * tests cover timing: overlapping refreshes are folded into one follow-up, and change reports are
 * debounced.
 */
#include "notifications/Reminders.h"

#include "async/Spawn.h"
#include "support/FakePlatform.h"
#include "support/WallTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using halvio::CalendarTrigger;
using halvio::HttpResponse;
using halvio::Reminders;

namespace {

using halvio::testing::wallTime;

struct Item {
    std::string id;
    std::string at;
};

// Builds the JSON body of a reply. The explicit array() keeps an empty item list as [], because a
// default JSON value would be null and fail to decode.
std::string replyWith(const std::string& zone, const std::vector<Item>& items) {
    nlohmann::json reply{{"timezone", zone}, {"items", nlohmann::json::array()}};
    for (const auto& item : items)
        reply["items"].push_back(
            {{"id", item.id}, {"at", item.at}, {"title", "T " + item.id}, {"body", "B"}});
    return reply.dump();
}

class RemindersTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The clock stands at 09:00 in the zone most replies name, so item times can be read
        // directly against it. A test that needs another moment or zone changes it after this.
        setClock("America/Chicago", wallTime(2026, 3, 2, 9, 0));
        storeLink("https://acme.halvio.localhost/?key=abcdefghijklmnop");
    }
    void refresh() {
        halvio::async::spawn(*fakes.loop, Reminders::shared().refresh());
        fakes.loop->runUntilIdle();
    }
    std::vector<std::string> pending() const { return fakes.notifications->pendingIdentifiers(); }
    // Gives the send time of each request in milliseconds after start, which a test has to set
    // before it triggers anything.
    std::vector<long> fetchMilliseconds() const {
        std::vector<long> seconds;
        for (const auto& sent : fakes.http->sent())
            seconds.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(sent.at - start).count());
        return seconds;
    }
    std::chrono::system_clock::time_point start;
};

TEST_F(RemindersTest, SchedulesItemsLaterThanFiveSecondsFromNow) {
    // "soon" equals the current time, "past" lies a day back and "bad" has a space where the T
    // belongs. Each is skipped by itself and does not invalidate the reply.
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"soon", "2026-03-02T09:00"},
                                                             {"a1", "2026-03-02T09:10"},
                                                             {"bad", "2026-03-02 09:20"},
                                                             {"past", "2026-03-01T09:10"}}));
    refresh();
    ASSERT_EQ(pending(), std::vector<std::string>{"reminder-a1@2026-03-02T09:10"});
    const auto& request = fakes.notifications->pending().front();
    EXPECT_EQ(request.content, (halvio::NotificationContent{"T a1", "", "B", true, "reminders"}));
    EXPECT_EQ(request.trigger, halvio::NotificationTrigger(CalendarTrigger{2026, 3, 2, 9, 10}));
}

TEST_F(RemindersTest, TheLeadIsStrictlyFiveSeconds) {
    // 09:09:55, so the item at 09:10 is exactly five seconds away, and the lead has to be longer
    // than that.
    setClock("America/Chicago", wallTime(2026, 3, 2, 9, 9) + 55s);
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"a", "2026-03-02T09:10"}}));
    refresh();
    EXPECT_TRUE(pending().empty()) << "exactly five seconds ahead is too late";
}

TEST_F(RemindersTest, TimesBeyondTheClocksNanosecondsAreStillLaterOrEarlier) {
    // A signed 64-bit count of nanoseconds from 1970 covers roughly the years 1677 to 2262. All
    // three dates lie outside it, and wrapping around could make 2300 look past or 1600 look
    // future, so the comparison must not go through such a count.
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"far", "2300-01-01T09:00"},
                                                             {"last", "9999-12-31T23:59"},
                                                             {"old", "1600-01-01T09:00"}}));
    refresh();
    EXPECT_EQ(pending(),
              (std::vector<std::string>{"reminder-far@2300-01-01T09:00", "reminder-last@9999-12-31T23:59"}));
    ASSERT_FALSE(fakes.notifications->pending().empty());
    EXPECT_EQ(fakes.notifications->pending().front().trigger,
              halvio::NotificationTrigger(CalendarTrigger{2300, 1, 1, 9, 0}));
}

TEST_F(RemindersTest, FiresAtTheInstantNamedInTheRepliesZoneOnTheLocalClock) {
    // 14:00 in Chicago is 20:00 UTC and 21:00 in Berlin. The trigger is in the computer's local
    // time, while the identifier keeps the time as the feed wrote it.
    fakes.loop->setZone("Europe/Berlin");
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"a", "2026-03-02T14:00"}}));
    refresh();
    ASSERT_EQ(fakes.notifications->pending().size(), 1u);
    EXPECT_EQ(fakes.notifications->pending().front().trigger,
              halvio::NotificationTrigger(CalendarTrigger{2026, 3, 2, 21, 0}));

    // With no such zone, 18:00 is taken as Berlin time and needs no conversion. The earlier
    // request for 14:00 has a different identifier and is removed, so front() is the new one.
    fakes.http->replyJson(200, replyWith("Mars/Olympus", {{"a", "2026-03-02T18:00"}}));
    refresh();
    EXPECT_EQ(fakes.notifications->pending().front().trigger,
              halvio::NotificationTrigger(CalendarTrigger{2026, 3, 2, 18, 0}))
        << "an unknown zone reads as the computer's own";
}

TEST_F(RemindersTest, CapsAtFiftyAndRemovesRequestsLeftForTheRest) {
    std::vector<Item> items;
    // One item per hour from 3 March 00:00. Item 49 falls on 5 March at 01:00, since 49 / 24 is 2
    // and 49 % 24 is 1; the days stay between 3 and 5, so the fixed "0" before them holds.
    for (int i = 0; i < 60; ++i)
        items.push_back({std::to_string(i), "2026-03-0" + std::to_string(3 + i / 24) + "T" +
                                                (i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":00"});
    // A request left from before for an item beyond the cap. It is still in the reply but must go,
    // because only the scheduled items count as current.
    fakes.notifications->seed(
        {Reminders::identifierFor({"55", items[55].at, "", ""}), {}, CalendarTrigger{}});
    fakes.notifications->seed({"morning-2026-03-03", {}, CalendarTrigger{}});
    // One failing add must not stop the others. Its place is not given to item 50 either: items 0
    // to 49 without 3 make 49, and the morning request brings the total to 50.
    fakes.notifications->failAddsOf(Reminders::identifierFor({"3", items[3].at, "", ""}));
    fakes.http->replyJson(200, replyWith("America/Chicago", items));
    refresh();

    auto identifiers = pending();
    EXPECT_EQ(identifiers.size(), 50u) << "49 added, one failed add, the morning request kept";
    EXPECT_EQ(std::count(identifiers.begin(), identifiers.end(), "morning-2026-03-03"), 1);
    EXPECT_EQ(std::count(identifiers.begin(), identifiers.end(), "reminder-49@2026-03-05T01:00"), 1);
    EXPECT_EQ(std::count(identifiers.begin(), identifiers.end(), "reminder-50@2026-03-05T02:00"), 0);
    EXPECT_EQ(std::count(identifiers.begin(), identifiers.end(), "reminder-55@2026-03-05T07:00"), 0);
}

TEST_F(RemindersTest, MovedAndRemovedItemsLoseTheirOldRequests) {
    fakes.http->replyJson(
        200, replyWith("America/Chicago", {{"a", "2026-03-02T10:00"}, {"b", "2026-03-02T12:00"}}));
    refresh();
    // The identifier contains the time, so moving "a" to 11:00 creates a new request and does not
    // overwrite the one for 10:00. That one and the request for the missing "b" have to be removed
    // explicitly.
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"a", "2026-03-02T11:00"}}));
    refresh();
    EXPECT_EQ(pending(), std::vector<std::string>{"reminder-a@2026-03-02T11:00"});
}

TEST_F(RemindersTest, UnauthorizedRemovesEveryReminderAndTheCache) {
    fakes.http->replyJson(200, replyWith("America/Chicago", {{"a", "2026-03-02T10:00"}}));
    refresh();
    EXPECT_TRUE(fakes.defaults->contains("reminders.cache"));
    // A 401 is not treated as a passing failure: the cached reply would still schedule "a" at
    // 10:00, but both it and the request are dropped.
    fakes.http->replyJson(401, "");
    refresh();
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(fakes.defaults->contains("reminders.cache"));
}

TEST_F(RemindersTest, FallsBackToTheCacheSkippingWhatHasPassedAndOtherwiseLeavesThingsAlone) {
    const auto body = replyWith("America/Chicago", {{"a", "2026-03-02T10:00"}, {"b", "2026-03-02T12:00"}});
    fakes.http->replyJson(200, body);
    refresh();
    EXPECT_EQ(fakes.defaults->bytes("reminders.cache"), body);

    // The cached reply is filtered against the current time again, so "a" at 10:00 is not
    // scheduled anew and "b" at 12:00 stays.
    fakes.loop->advance(2h); // 11:00: "a" has fired
    fakes.http->reply(halvio::TransportFailure::CannotConnect);
    refresh();
    EXPECT_EQ(pending(), std::vector<std::string>{"reminder-b@2026-03-02T12:00"});

    // Now neither source is usable. The 500 carries a valid body, yet the cache keeps its old
    // bytes, which shows that a body with that status is not stored.
    fakes.defaults->setBytes("reminders.cache", "not json");
    fakes.http->replyJson(500, body);
    refresh();
    EXPECT_EQ(pending(), std::vector<std::string>{"reminder-b@2026-03-02T12:00"})
        << "no usable reply: unchanged";
    EXPECT_EQ(fakes.defaults->bytes("reminders.cache"), "not json") << "a bad entry is left in place";
}

TEST_F(RemindersTest, NotAuthorizedOrSignedOutRemovesReminders) {
    fakes.notifications->seed({"reminder-x@2026-03-02T10:00", {}, CalendarTrigger{}});
    fakes.notifications->setStatus(halvio::AuthorizationStatus::Denied);
    refresh();
    EXPECT_TRUE(pending().empty());

    // Seeded again because the first half removed it. Provisional permission rules out the status
    // as the cause here, leaving the missing link as the reason for the removal.
    fakes.notifications->seed({"reminder-x@2026-03-02T10:00", {}, CalendarTrigger{}});
    fakes.notifications->setStatus(halvio::AuthorizationStatus::Provisional);
    fakes.secrets->remove(halvio::build::keychainService, "signin-link");
    refresh();
    EXPECT_TRUE(pending().empty());
    EXPECT_TRUE(fakes.http->sent().empty());
}

TEST_F(RemindersTest, RefreshesDuringAPassLeadToExactlyOneFollowUp) {
    start = fakes.loop->now();
    // A handler answers however many requests arrive, so the number seen comes from the scheduler
    // and not from how many replies were queued.
    fakes.http->setHandler([](const halvio::HttpRequest&) {
        return HttpResponse{
            200, {}, replyWith("America/Chicago", {{"a", "2026-03-02T10:00"}, {"b", "2026-03-02T11:00"}})};
    });
    for (int i = 0; i < 4; ++i)
        halvio::async::spawn(*fakes.loop, Reminders::shared().refresh());
    fakes.loop->runAll();
    // Four fetches at once; the first schedules, the other three only ask for one more pass.
    EXPECT_EQ(fetchMilliseconds(), (std::vector<long>{0, 0, 0, 0, 1500}));
    // Both flags must be down once the loop has drained; the three refreshes that arrived during
    // the pass share one follow-up, 1500 ms later, and it asks for no other.
    EXPECT_FALSE(Reminders::shared().busy());
    EXPECT_FALSE(Reminders::shared().again());
    EXPECT_EQ(pending().size(), 2u);
}

TEST_F(RemindersTest, ChangeReportsAreDebounced) {
    start = fakes.loop->now();
    fakes.http->replyJson(200, replyWith("America/Chicago", {}));
    // Reports come at 0, 200, 400, 600 and 800 ms. Each restarts the 1500 ms wait, so the only
    // fetch is sent at 2300 ms, counted from the last report and not from the first.
    for (int i = 0; i < 5; ++i) {
        Reminders::shared().changed();
        fakes.loop->advance(200ms);
    }
    fakes.loop->runAll();
    EXPECT_EQ(fetchMilliseconds(), std::vector<long>{800 + 1500});
}

} // namespace
