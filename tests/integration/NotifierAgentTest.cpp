/*
 * Runs a NotifierAgent on virtual time against a real SQLite store and checks which requests it
 * sends and at which instants. One VirtualLoop is both the clock and the source of timers,
 * CountingQueue passes the agent's timers to it while counting them, and RecordingSender notes
 * each send with the loop's elapsed time. A test usually fills the store, starts the agent,
 * advances the loop and compares the sender's record. Tests that loop over cases build a new loop,
 * queue, sender and agent for each case but share the fixture's store.
 */
#include "notifier/NotifierAgent.h"

#include "async/Callback.h"
#include "async/VirtualLoop.h"

#include <cstdlib>
#include <date/date.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace halvio::notifier {
namespace {

using namespace std::chrono_literals;

// Counts the timers that fire: each is a wake-up of the agent.
class CountingQueue final : public async::MainQueue {
public:
    explicit CountingQueue(async::VirtualLoop& loop) : loop_(loop) {}
    // Called here because the overrides and loop_ are already gone once the base destructor runs.
    ~CountingQueue() override { destroyRemainingTasks(); }

    // Posted work is passed on uncounted, so wakeUps reflects timers alone.
    void post(std::function<void()> work) override { loop_.post(std::move(work)); }
    TimerId schedule(std::chrono::nanoseconds delay, std::function<void()> work) override {
        // The wrapper captures this, so the queue has to outlive the timers that can still fire.
        // The loop's own id is returned, which is why cancel can hand it straight back.
        return loop_.schedule(delay, [this, work = std::move(work)] {
            ++wakeUps;
            work();
        });
    }
    void cancel(TimerId id) override { loop_.cancel(id); }

    int wakeUps = 0;

private:
    async::VirtualLoop& loop_;
};

// Records what was sent and when; answers on a later turn, as the bus does.
class RecordingSender final : public NotificationSender {
public:
    explicit RecordingSender(async::VirtualLoop& loop) : loop_(loop) {}

    async::Task<bool> send(NotificationContent content) override {
        // Suspends until the loop runs the posted resume, which takes a turn but no virtual time:
        // a send begun at 0s is recorded at 0s. content is taken by value, so it lives in the
        // coroutine frame across the suspension.
        co_await async::awaitCompletion(
            [loop = &loop_](std::function<void()> resume) { loop->post(std::move(resume)); });
        // Noted before the failure check, so a failed send shows up here but not in sent.
        attempts.push_back(loop_.elapsed());
        if (failures > 0) {
            --failures;
            co_return false;
        }
        // Records the title, not the identifier, which lets a test tell a replaced request from
        // its earlier form.
        sent.emplace_back(content.title, loop_.elapsed());
        co_return true;
    }

    std::vector<std::pair<std::string, std::chrono::nanoseconds>> sent;
    std::vector<std::chrono::nanoseconds> attempts;
    // How many of the coming sends answer false; each failure uses one up.
    int failures = 0;

private:
    async::VirtualLoop& loop_;
};

// The agent on virtual time with a real store in this test's own folder.
class NotifierAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_TRUE(data != nullptr && *data != '\0') << "run through tests/support/with-private-session.sh";
        std::string folder = std::string(data) + "/agent-XXXXXX";
        // g_mkdtemp writes the chosen name over the X's in place, hence the mutable buffer. Each
        // test thus starts with an empty store.
        ASSERT_NE(g_mkdtemp(folder.data()), nullptr);
        store = std::make_shared<NotificationStore>(folder + "/notifications.db");
    }

    void startAgent() {
        agent = std::make_shared<NotifierAgent>(queue, loop, store, sender);
        agent->start();
    }

    // The title repeats the identifier so that sent can be compared by identifier. The interval
    // counts from the loop's virtual now, not from the system clock.
    void addIn(std::string identifier, std::chrono::milliseconds interval) {
        ASSERT_TRUE(store->add({identifier, {identifier, "", "", true, ""}, TimeIntervalTrigger{interval}},
                               loop.now()));
    }

    void addAt(std::string identifier, CalendarTrigger trigger) {
        ASSERT_TRUE(store->add({identifier, {identifier, "", "", true, ""}, trigger}, loop.now()));
    }

    // Declared first so that it is destroyed last: the queue and the sender hold references to it.
    async::VirtualLoop loop; // 2026-03-02 09:00:00 UTC
    CountingQueue queue{loop};
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>(loop);
    std::shared_ptr<NotificationStore> store;
    std::shared_ptr<NotifierAgent> agent;
};

using Sent = std::vector<std::pair<std::string, std::chrono::nanoseconds>>;

TEST_F(NotifierAgentTest, IdleAgentWakesOnceAMinute) {
    startAgent();
    loop.advance(1h);
    EXPECT_EQ(queue.wakeUps, 60);
    EXPECT_TRUE(sender->sent.empty());
}

TEST_F(NotifierAgentTest, AnAgentToldOfClockChangesWakesTwiceAnHourAndSeesAChangeAtOnce) {
    startAgent();
    agent->clockWatched();
    loop.advance(1h);
    // Two in total means that the one-minute timer set by start() no longer fires once
    // clockWatched() is called.
    EXPECT_EQ(queue.wakeUps, 2);

    // Due at 12:00 in the zone of the moment, which changes to one where that is long past.
    loop.setZone("America/New_York");
    // Noon in New York is 17:00 UTC, seven hours ahead of the loop's 10:00; noon in Kolkata is
    // 06:30 UTC, already past.
    ASSERT_TRUE(
        store->add({"noon", {"noon", "", "", true, ""}, CalendarTrigger{2026, 3, 2, 12, 0}}, loop.now()));
    // Needed because the agent's next look of its own may now be half an hour away.
    agent->storeChanged();
    loop.advance(1s);
    EXPECT_TRUE(sender->sent.empty());
    loop.setZone("Asia/Kolkata");
    agent->clockChanged();
    loop.advance(1s);
    EXPECT_EQ(sender->sent, (Sent{{"noon", 1h + 1s}}));
}

TEST_F(NotifierAgentTest, EachRequestIsSentOnceAtItsInstantAndLeavesTheStore) {
    // Added out of order on purpose: the sends must follow the due times, not the order of adding.
    addIn("in 90.5 s", 90500ms);
    addAt("fell due while off", {2026, 3, 1, 22, 0});
    addAt("09:05", {2026, 3, 2, 9, 5});
    addAt("10:00:00", {2026, 3, 2, 10, 0});
    addIn("in 10 s", 10s);
    startAgent();

    loop.advance(2h);

    EXPECT_EQ(sender->sent, (Sent{{"fell due while off", 0s},
                                  {"in 10 s", 10s},
                                  {"in 90.5 s", 90500ms},
                                  {"09:05", 5min},
                                  {"10:00:00", 1h}}));
    EXPECT_TRUE(store->pending().empty());
    // Sleeping until each instant adds one wake-up per request to the one a minute.
    EXPECT_LE(queue.wakeUps, 120 + 5);
}

TEST_F(NotifierAgentTest, StoreChangeIsSeenAtOnceOtherwiseWithinAMinute) {
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told of the change" : "not told");
        async::VirtualLoop loopHere;
        CountingQueue queueHere{loopHere};
        auto senderHere = std::make_shared<RecordingSender>(loopHere);
        auto agentHere = std::make_shared<NotifierAgent>(queueHere, loopHere, store, senderHere);
        agentHere->start();
        loopHere.advance(10s);
        ASSERT_TRUE(
            store->add({"soon", {"soon", "", "", true, ""}, TimeIntervalTrigger{10s}}, loopHere.now()));
        if (told)
            agentHere->storeChanged();
        loopHere.advance(2min);
        // Added at 10s with a 10s interval, so due at 20s. Untold, the agent finds it at its first
        // minute look, at 60s.
        EXPECT_EQ(senderHere->sent, (Sent{{"soon", told ? 20s : 60s}}));
    }
}

TEST_F(NotifierAgentTest, RequestThatFellDueWhileAsleepIsSentOnWakingOtherwiseAtTheNextLook) {
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told of waking" : "not told");
        async::VirtualLoop loopHere;
        CountingQueue queueHere{loopHere};
        auto senderHere = std::make_shared<RecordingSender>(loopHere);
        ASSERT_TRUE(store->add({"after lunch", {"after lunch", "", "", true, ""}, TimeIntervalTrigger{30min}},
                               loopHere.now()));
        auto agentHere = std::make_shared<NotifierAgent>(queueHere, loopHere, store, senderHere);
        agentHere->start();
        loopHere.advance(10s);
        // Asleep for two hours: the agent's minute timer stands still with the computer.
        loopHere.suspend(2h);
        if (told)
            agentHere->woke();
        loopHere.advance(5min);
        // The minute timer had 50s left when the sleep began, so untold the agent looks at 10s +
        // 2h + 50s.
        EXPECT_EQ(senderHere->sent, (Sent{{"after lunch", told ? 2h + 10s : 2h + 1min}}));
    }
}

TEST_F(NotifierAgentTest, SentRequestThatTheStoreCannotTakeOutYetIsNotSentAgain) {
    addIn("once", 0s);
    addIn("next", 0s);
    // Another process holds the write lock longer than the store waits for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->path().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once but still lets others read, so the agent can see the
    // due requests yet not delete them.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    startAgent();
    loop.advance(10s);
    // "next" is due too, but is held back while "once" cannot be taken out.
    ASSERT_EQ(sender->sent, (Sent{{"once", 0s}}));
    ASSERT_EQ(store->pending().size(), 2u) << "the lock kept it from being taken out";
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    loop.advance(5min);
    // The look at 60s removes "once" without a second send, then goes on to "next".
    EXPECT_EQ(sender->sent, (Sent{{"once", 0s}, {"next", 60s}}));
    EXPECT_TRUE(store->pending().empty());
}

TEST_F(NotifierAgentTest, ReplacedRequestIsSentInItsNewFormAtItsNewTime) {
    addIn("reminder", 30s);
    startAgent();
    loop.advance(10s);
    // Replaced behind the agent's back: it wakes at 30 s for nothing, then at 45 s.
    ASSERT_TRUE(store->add({"reminder", {"moved", "", "", true, ""}, TimeIntervalTrigger{35s}}, loop.now()));
    loop.advance(5min);
    // Due at 10s + 35s. The wake-up left over from the old time, at 30s, is what finds the new
    // one; the next minute look would come too late, at 60s.
    EXPECT_EQ(sender->sent, (Sent{{"moved", 45s}}));
}

TEST_F(NotifierAgentTest, CalendarTriggerFollowsAChangeOfTheTimeZone) {
    struct Case {
        const char* zone;
        // Counted from the loop's start at 09:00 UTC: noon EST is 17:00 UTC, hence 8h.
        std::chrono::nanoseconds sentAt;
    };
    // Due at 12:00 in the zone of the moment; the zone changes at 09:10:30 UTC, between the
    // agent's looks at 09:10 and 09:11.
    const std::vector<Case> cases = {
        {"America/New_York", 8h},      // 12:00 EST, unchanged
        {"Europe/London", 3h},         // 12:00 GMT
        {"Asia/Kolkata", 11min},       // 12:00 IST is 06:30 UTC: already past
        {"Pacific/Kiritimati", 11min}, // 12:00 there is 22:00 UTC the day before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        async::VirtualLoop loopHere;
        // Set before the request is added and the agent starts, so each case begins with noon
        // still 8h away.
        loopHere.setZone("America/New_York");
        CountingQueue queueHere{loopHere};
        auto senderHere = std::make_shared<RecordingSender>(loopHere);
        ASSERT_TRUE(store->add({"noon", {"noon", "", "", true, ""}, CalendarTrigger{2026, 3, 2, 12, 0}},
                               loopHere.now()));
        auto agentHere = std::make_shared<NotifierAgent>(queueHere, loopHere, store, senderHere);
        agentHere->start();
        loopHere.advance(10min + 30s);
        loopHere.setZone(c.zone);
        loopHere.advance(9h);
        EXPECT_EQ(senderHere->sent, (Sent{{"noon", c.sentAt}}));
    }
}

TEST_F(NotifierAgentTest, FailedSendIsRetriedAMinuteLaterWithoutSpinning) {
    sender->failures = 2;
    addIn("first", 0s);
    addIn("second", 5s);
    startAgent();
    loop.advance(10min);
    // The second is held with the first while the service fails.
    EXPECT_EQ(sender->attempts, (std::vector<std::chrono::nanoseconds>{0s, 60s, 120s, 120s}));
    EXPECT_EQ(sender->sent, (Sent{{"first", 120s}, {"second", 120s}}));
    EXPECT_TRUE(store->pending().empty());
    // Ten minute looks in ten minutes, with room for two more; a retry loop without a pause would
    // go far beyond.
    EXPECT_LE(queue.wakeUps, 12);
}

TEST_F(NotifierAgentTest, RemovedRequestIsNeverSent) {
    addIn("kept", 30s);
    addIn("removed", 30s);
    startAgent();
    loop.advance(20s);
    // The agent is not told. It wakes at 30s for "kept" anyway, so it must go by what the store
    // holds then, not by what it read at the start.
    ASSERT_TRUE(store->remove({"removed"}));
    loop.advance(5min);
    EXPECT_EQ(sender->sent, (Sent{{"kept", 30s}}));
}

} // namespace
} // namespace halvio::notifier
