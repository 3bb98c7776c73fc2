/*
 * Drives the morning summary scheduler against fake defaults, secrets, HTTP and notifications on a
 * loop whose clock the tests move by hand. A refresh checks the permission, the enabled setting
 * and the sign-in link, fetches the feed or falls back to the cached body, and replaces the
 * pending requests that start with "morning-". Days without a feed entry get a generic text.
 * Settings live in the defaults, and changing them through the summary starts a delayed refresh.
 * The preview takes its own path, with its own identifier and looser conditions.
 */
#include "notifications/MorningSummary.h"

#include "async/Spawn.h"
#include "support/FakePlatform.h"
#include "support/WallTime.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::AuthorizationStatus;
using halvio::CalendarTrigger;
using halvio::HttpResponse;
using halvio::MorningSummary;

namespace {

using halvio::testing::wallTime;

// The host and key only have to form a link that FeedClient accepts; the replies come from the
// fake.
const std::string link = "https://acme.halvio.localhost/?key=abcdefghijklmnop";
// Covers 2 March alone, the date SetUp puts on the clock, so the other scheduled days show the
// generic text.
const std::string todayOnly =
    R"({"days":[{"date":"2026-03-02","title":"Monday","subtitle":"3 appointments","body":"First at 9:00"}]})";

class MorningSummaryTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // One minute before 07:00, so a test can cross a chosen time of 07:00 with a single
        // one-minute step. The default time of 08:00 is still ahead too, which is why most tests
        // see a request for today first.
        setClock("America/New_York", wallTime(2026, 3, 2, 6, 59));
        storeLink(link);
    }
    // Writes the defaults directly rather than through setTime, so no delayed refresh is started
    // that could add calls to the ones a test counts.
    void chooseTime(int hour, int minute) {
        fakes.defaults->setInteger("morning.hour", hour);
        fakes.defaults->setInteger("morning.minute", minute);
    }
    // Drains the loop without moving the clock forward on purpose; tests that wait for a delayed
    // refresh use advance or runAll instead.
    void run(halvio::async::Task<void> task) {
        halvio::async::spawn(*fakes.loop, std::move(task));
        fakes.loop->runUntilIdle();
    }
    // The hyphen in the prefix matters: "preview-morning" is not matched, so previews never count
    // as scheduled days. Order is that of the pending list, which the tests rely on when they
    // index by day.
    std::vector<halvio::NotificationRequest> morningRequests() const {
        std::vector<halvio::NotificationRequest> requests;
        for (const auto& r : fakes.notifications->pending())
            if (r.identifier.starts_with("morning-"))
                requests.push_back(r);
        return requests;
    }
    std::size_t refreshes() const {
        return static_cast<std::size_t>(
            std::count(fakes.notifications->calls().begin(), fakes.notifications->calls().end(), "status"));
    }
};

TEST_F(MorningSummaryTest, StartsEnabledAtEightWithNothingStored) {
    auto& summary = MorningSummary::shared();
    EXPECT_TRUE(summary.enabled());
    EXPECT_EQ(summary.hourMinute(), std::make_pair(8, 0));
    EXPECT_FALSE(summary.showSettings());
    EXPECT_FALSE(summary.notificationsOff());
    EXPECT_TRUE(fakes.notifications->calls().empty()) << "creating it schedules nothing";
}

TEST_F(MorningSummaryTest, ReadsStoredSettingsIgnoringValuesOfAnotherType) {
    fakes.defaults->setBoolean("morning.enabled", false);
    fakes.defaults->setInteger("morning.hour", 6);
    // Bytes under an integer key are treated as absent, so the minute falls back to 0 while the
    // valid hour beside it is still used.
    fakes.defaults->setBytes("morning.minute", "45");
    auto& summary = MorningSummary::shared();
    EXPECT_FALSE(summary.enabled());
    EXPECT_EQ(summary.hourMinute(), std::make_pair(6, 0));
}

TEST_F(MorningSummaryTest, SchedulesSevenDaysWhileTodaysTimeIsAheadAndSixOnceItHasCome) {
    // At 06:59 today's 07:00 is still ahead, giving 2 to 8 March, seven requests. At 07:00 sharp
    // it no longer counts as ahead and 3 to 8 March remain: the window ends on the same day and is
    // not extended to make up seven.
    chooseTime(7, 0);
    fakes.http->replyJson(200, todayOnly);
    run(MorningSummary::shared().refresh());
    auto requests = morningRequests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests.front().identifier, "morning-2026-03-02");
    EXPECT_EQ(requests.front().trigger, halvio::NotificationTrigger(CalendarTrigger{2026, 3, 2, 7, 0}));
    EXPECT_EQ(requests.back().identifier, "morning-2026-03-08");
    EXPECT_EQ(requests.front().content,
              (halvio::NotificationContent{"Monday", "3 appointments", "First at 9:00", true, "morning"}));
    // 3 March is not in the reply, so it is scheduled with the generic text instead of being left
    // out.
    EXPECT_EQ(requests[1].content,
              (halvio::NotificationContent{"Good morning", "",
                                           "Open Halvio to see today's appointments, follow-ups and jobs.",
                                           true, "morning"}));

    fakes.loop->advance(1min); // exactly 07:00
    fakes.http->replyJson(200, todayOnly);
    run(MorningSummary::shared().refresh());
    requests = morningRequests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests.front().identifier, "morning-2026-03-03");
}

TEST_F(MorningSummaryTest, FirstEntryOfADayWinsAndOddDatesNeverMatch) {
    // Dates are compared as text with zero-padded keys. "2026-3-4" therefore never equals
    // "2026-03-04", and 4 March, at index 2, gets the generic text without the entry spoiling the
    // rest of the reply.
    fakes.http->replyJson(200, R"({"days":[
        {"date":"2026-03-03","title":"first","subtitle":"","body":"b"},
        {"date":"2026-03-03","title":"second","subtitle":"","body":"b"},
        {"date":"2026-3-4","title":"odd","subtitle":"","body":"b"}]})");
    run(MorningSummary::shared().refresh());
    const auto requests = morningRequests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[1].content.title, "first");
    EXPECT_EQ(requests[2].content.title, "Good morning");
}

TEST_F(MorningSummaryTest, ASkippedWallTimeFiresAtTheNextExistingTimeThatDay) {
    // Noon on the day before the clocks go forward. The 02:30 of 7 March is over, that of 8 March
    // does not exist and becomes 03:00, and 9 March is back at 02:30, so the shift applies to one
    // day and does not alter the stored time.
    setClock("America/New_York", wallTime(2026, 3, 7, 12, 0));
    chooseTime(2, 30);
    run(MorningSummary::shared().refresh());
    const auto requests = morningRequests();
    ASSERT_EQ(requests.size(), 6u) << "today's 02:30 has passed";
    EXPECT_EQ(requests[0].identifier, "morning-2026-03-08");
    EXPECT_EQ(requests[0].trigger, halvio::NotificationTrigger(CalendarTrigger{2026, 3, 8, 3, 0}));
    EXPECT_EQ(requests[1].trigger, halvio::NotificationTrigger(CalendarTrigger{2026, 3, 9, 2, 30}));
}

TEST_F(MorningSummaryTest, DisabledDeniedOrSignedOutRemovesMorningRequestsOnly) {
    struct Case {
        const char* name;
        AuthorizationStatus status;
        bool enabled;
        bool signedIn;
        bool notificationsOff;
    };
    // Every case must clear the scheduled mornings, but only a refusal raises notificationsOff; a
    // permission not yet asked for does not.
    const std::vector<Case> cases{{"disabled", AuthorizationStatus::Authorized, false, true, false},
                                  {"denied", AuthorizationStatus::Denied, true, true, true},
                                  {"not asked yet", AuthorizationStatus::NotDetermined, true, true, false},
                                  {"signed out", AuthorizationStatus::Authorized, true, false, false}};
    for (const auto& c : cases) {
        // Replacing the fakes discards requests, settings and calls of the previous case. SetUp
        // must follow, because the new platform has neither the clock nor the link yet.
        fakes = halvio::testing::FakePlatform{};
        SetUp();
        if (!c.signedIn)
            fakes.secrets->remove(halvio::build::keychainService, "signin-link");
        fakes.defaults->setBoolean("morning.enabled", c.enabled);
        fakes.notifications->setStatus(c.status);
        // One identifier of this scheduler and two that are not, so the removal is shown to go by
        // prefix and not to clear the whole list.
        for (const auto* id : {"morning-2026-03-02", "preview-morning", "reminder-1@2026-03-02T10:00"})
            fakes.notifications->seed({id, {}, halvio::TimeIntervalTrigger{1min}});
        run(MorningSummary::shared().refresh());
        EXPECT_EQ(fakes.notifications->pendingIdentifiers(),
                  (std::vector<std::string>{"preview-morning", "reminder-1@2026-03-02T10:00"}))
            << c.name;
        EXPECT_EQ(MorningSummary::shared().notificationsOff(), c.notificationsOff) << c.name;
        // The conditions are checked before the feed is asked, so none of these cases sends a
        // request.
        EXPECT_TRUE(fakes.http->sent().empty()) << c.name;
    }
}

TEST_F(MorningSummaryTest, CachesTheExactBodyAndFallsBackToItWhenTheFeedFails) {
    // The trailing newline would be lost if the reply were parsed and written out again, so
    // equality shows that the received bytes themselves are cached.
    const std::string body = todayOnly + "\n";
    fakes.http->replyJson(200, body);
    run(MorningSummary::shared().refresh());
    EXPECT_EQ(fakes.defaults->bytes("morning.cache"), body);

    // Three ways to have no usable reply: a bad status, a 200 whose day lacks required fields, and
    // no answer at all. The second shows that a body must decode before it may replace the cache.
    for (const halvio::HttpResult& failure : std::vector<halvio::HttpResult>{
             HttpResponse{500, {}, "{}"}, HttpResponse{200, {}, R"({"days":[{"date":"x"}]})"},
             halvio::TransportFailure::TimedOut}) {
        fakes.http->reply(failure);
        run(MorningSummary::shared().refresh());
        EXPECT_EQ(fakes.defaults->bytes("morning.cache"), body) << "cache untouched";
        EXPECT_EQ(morningRequests().front().content.title, "Monday") << "cached day used";
    }
}

TEST_F(MorningSummaryTest, UnauthorizedDropsTheCacheAndUsesTheGenericSummary) {
    // Unlike other failures, a 401 must not fall back to the cache: "Monday" is stored here, yet
    // the generic title comes out. Only this feed's entry is dropped; the one for reminders
    // belongs to another scheduler.
    fakes.defaults->setBytes("morning.cache", todayOnly);
    fakes.defaults->setBytes("reminders.cache", "kept");
    fakes.http->replyJson(401, "");
    run(MorningSummary::shared().refresh());
    EXPECT_FALSE(fakes.defaults->contains("morning.cache"));
    EXPECT_EQ(fakes.defaults->bytes("reminders.cache"), "kept");
    EXPECT_EQ(morningRequests().front().content.title, "Good morning");
}

TEST_F(MorningSummaryTest, SettingChangesPersistAndRefreshOnceAfterTheLastOne) {
    auto& summary = MorningSummary::shared();
    const auto base = fakes.loop->now();
    // Each change is stored at once, but restarts a 700 ms wait for the refresh. With changes at
    // 0, 200 and 400 ms, the refresh is due at 1100 ms; waits left over from the first two would
    // have ended at 700 and 900 ms, before the check that still expects none.
    summary.setTime(base + 1h);
    fakes.loop->advance(200ms);
    summary.setTime(base + 2h);
    fakes.loop->advance(200ms);
    summary.setTime(base + 3h + 15min); // 09:59 + 3:15 = 10:14 in New York
    EXPECT_EQ(fakes.defaults->integer("morning.hour"), 10);
    EXPECT_EQ(fakes.defaults->integer("morning.minute"), 14);
    fakes.loop->advance(699ms);
    EXPECT_EQ(refreshes(), 0u);
    fakes.loop->advance(1ms);
    EXPECT_EQ(refreshes(), 1u);
    // Runs whatever is left on the loop, so a second refresh hidden behind the first would be
    // counted.
    fakes.loop->runAll();
    EXPECT_EQ(refreshes(), 1u);

    // Turning the summary off also goes through a refresh, and it is that refresh which removes
    // the requests already pending.
    summary.setEnabled(false);
    EXPECT_EQ(fakes.defaults->boolean("morning.enabled"), false);
    fakes.loop->runAll();
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_TRUE(morningRequests().empty());
}

TEST_F(MorningSummaryTest, PreviewAsksOnceAndReplacesAnEarlierPreview) {
    fakes.notifications->setStatus(AuthorizationStatus::NotDetermined);
    fakes.secrets->remove(halvio::build::keychainService, "signin-link");
    run(MorningSummary::shared().sendPreview());
    // Halfway through the preview's four seconds. The second preview has the same identifier and
    // takes the place of the first, so one request remains.
    fakes.loop->advance(2s);
    run(MorningSummary::shared().sendPreview());
    // The first call asks for permission because the status is undetermined; the second must not
    // ask again.
    EXPECT_EQ(std::count(fakes.notifications->calls().begin(), fakes.notifications->calls().end(), "request"),
              1);
    ASSERT_EQ(fakes.notifications->pending().size(), 1u);
    const auto& preview = fakes.notifications->pending().front();
    EXPECT_EQ(preview.identifier, "preview-morning");
    EXPECT_EQ(preview.content.title, "Good morning");
    EXPECT_EQ(preview.trigger, halvio::NotificationTrigger(halvio::TimeIntervalTrigger{4s}));
    EXPECT_TRUE(fakes.http->sent().empty()) << "no link: no fetch";
}

TEST_F(MorningSummaryTest, PreviewUsesTodaysEntryEvenWhenDenied) {
    // A refusal stops a refresh but not a preview, which still fetches today's entry and adds its
    // request. It also leaves notificationsOff alone, whereas a refresh with the same status sets
    // it.
    fakes.notifications->setStatus(AuthorizationStatus::Denied);
    fakes.http->replyJson(200, todayOnly);
    run(MorningSummary::shared().sendPreview());
    ASSERT_EQ(fakes.notifications->pending().size(), 1u);
    EXPECT_EQ(fakes.notifications->pending().front().content.title, "Monday");
    EXPECT_FALSE(MorningSummary::shared().notificationsOff());
}

} // namespace
