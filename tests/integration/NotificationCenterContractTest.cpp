// The port's contract, held by the in-memory fake that the core's tests use and by the desktop's
// real centre alike, so that the fake cannot drift from the real thing.

#include "async/Spawn.h"
#include "notifier/DesktopNotificationCenter.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "support/RealLoop.h"

#include <cstdlib>
#include <glib.h>
#include <gtest/gtest.h>

namespace halvio {
namespace {

using namespace std::chrono_literals;
using async::Task;
using halvio::testing::iterateUntil;

// Each call makes a new folder, so no test finds another's database. g_mkdtemp writes the real
// name over the six X's in the string's own buffer, which is why it needs mutable data. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string scratchFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(data != nullptr && *data != '\0') << "run through tests/support/with-private-session.sh";
    std::string folder = std::string(data ? data : "/tmp") + "/contract-XXXXXX";
    EXPECT_NE(g_mkdtemp(folder.data()), nullptr);
    return folder;
}

struct FakeBackend {
    GlibMainQueue queue;
    testing::FakeNotificationCenter center{queue};
};

// Members are built in the order they stand and destroyed in reverse, so the queue and clock must
// stay above the center that is constructed from them.
struct DesktopBackend {
    GlibMainQueue queue;
    SystemClock clock;
    // No agent path: nothing is started, the bus finds no agent to ask.
    notifier::DesktopNotificationCenter center{queue, clock, scratchFolder() + "/notifications.db", ""};
};

// Stores the task's answer where plain code outside a coroutine can see it. The task is held in
// this coroutine's frame; the optional is only pointed to and has to outlive it.
template <typename T> Task<void> into(Task<T> task, std::optional<T>* result) {
    *result = co_await std::move(task);
}

Task<void> intoDone(Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

Task<void> askPending(NotificationCenter* center, std::vector<std::string>* order) {
    order->push_back("asked");
    (void)co_await center->pendingRequests();
    order->push_back("answered");
}

Task<void> otherWork(std::vector<std::string>* order) {
    order->push_back("other");
    co_return;
}

// Runs a task on the real main loop until it ends.
template <typename T> T runOn(GlibMainQueue& queue, Task<T> task) {
    std::optional<T> result;
    async::spawn(queue, into(std::move(task), &result));
    iterateUntil(queue.context(), [&] { return result.has_value(); });
    return result.value_or(T{});
}

// Tasks without a value cannot use the template, since std::optional<void> is ill-formed. Overload
// resolution prefers this plain function for them, and a flag takes the place of the optional.
void runOn(GlibMainQueue& queue, Task<void> task) {
    bool done = false;
    async::spawn(queue, intoDone(std::move(task), &done));
    iterateUntil(queue.context(), [&] { return done; });
}

// GoogleTest makes a new fixture for each test, so each starts with its own backend. The fixture
// depends on a template parameter, which is why the test bodies reach its members through this->.
template <typename Backend> class NotificationCenterContract : public ::testing::Test {
protected:
    template <typename T> T run(Task<T> task) { return runOn(backend.queue, std::move(task)); }

    std::vector<NotificationRequest> pending() { return run(backend.center.pendingRequests()); }
    bool add(NotificationRequest request) { return run(backend.center.add(std::move(request))); }
    void remove(std::vector<std::string> identifiers) {
        run(backend.center.removePending(std::move(identifiers)));
    }

    Backend backend;
};

using Backends = ::testing::Types<FakeBackend, DesktopBackend>;
class BackendNames {
public:
    // Any type other than FakeBackend is named Desktop, so a third backend needs a case of its own
    // here.
    template <typename T> static std::string GetName(int) {
        return std::is_same_v<T, FakeBackend> ? "Fake" : "Desktop";
    }
};
TYPED_TEST_SUITE(NotificationCenterContract, Backends, BackendNames);

NotificationRequest request(std::string identifier, std::string title) {
    return {std::move(identifier), {std::move(title), "", "", true, ""}, CalendarTrigger{2026, 3, 3, 7, 0}};
}

std::vector<std::string> titles(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> result;
    for (const auto& r : requests)
        result.push_back(r.identifier + "=" + r.content.title);
    return result;
}

TYPED_TEST(NotificationCenterContract, AddedRequestsAreListedAsGivenInTheOrderAdded) {
    // The values are picked to show loss on the way through a store: 900500 ms is 15 minutes and
    // half a second, which whole seconds would cut short; 29 February exists in 2028 but not in
    // every year; the texts hold emoji, a line break and empty strings.
    const std::vector<NotificationRequest> requests = {
        {"morning-2026-03-03",
         {"Good morning", "Tuesday", "3 jobs today", true, "morning"},
         CalendarTrigger{2026, 3, 3, 7, 30}},
        {"reminder-42",
         {"Call Ada", "", "In 15 minutes", false, "reminders"},
         TimeIntervalTrigger{std::chrono::milliseconds{900500}}},
        {"unicode-☕", {"Grüße 😀", "𝔘𝔫𝔦", "line\nbreak", true, ""}, CalendarTrigger{2028, 2, 29, 0, 0}},
    };
    EXPECT_TRUE(this->pending().empty());
    for (const auto& r : requests)
        EXPECT_TRUE(this->add(r));
    EXPECT_EQ(this->pending(), requests);
}

TYPED_TEST(NotificationCenterContract, AddingAPendingIdentifierReplacesItInItsPlace) {
    for (const char* id : {"a", "b", "c"})
        ASSERT_TRUE(this->add(request(id, "first")));
    auto replacement = request("b", "second");
    replacement.trigger = TimeIntervalTrigger{60s};
    EXPECT_TRUE(this->add(replacement));

    const auto listed = this->pending();
    EXPECT_EQ(titles(listed), (std::vector<std::string>{"a=first", "b=second", "c=first"}));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1], replacement);
}

TYPED_TEST(NotificationCenterContract, RemoveTakesAListAndIgnoresUnknownIdentifiers) {
    for (const char* id : {"a", "b", "c", "d"})
        ASSERT_TRUE(this->add(request(id, "t")));
    // The list is out of order, names c twice and holds an identifier that was never added; a and
    // c go, while b and d keep their order.
    this->remove({"c", "unknown", "a", "c"});
    EXPECT_EQ(titles(this->pending()), (std::vector<std::string>{"b=t", "d=t"}));
    // An empty list must remove nothing, rather than stand for everything.
    this->remove({});
    EXPECT_EQ(titles(this->pending()), (std::vector<std::string>{"b=t", "d=t"}));
    this->remove({"d", "b"});
    EXPECT_TRUE(this->pending().empty());
}

TYPED_TEST(NotificationCenterContract, AuthorisedWithoutAPrompt) {
    EXPECT_EQ(this->run(this->backend.center.authorizationStatus()), AuthorizationStatus::Authorized);
    EXPECT_TRUE(this->run(this->backend.center.requestAuthorization()));
    EXPECT_EQ(this->run(this->backend.center.authorizationStatus()), AuthorizationStatus::Authorized);
}

TYPED_TEST(NotificationCenterContract, AnswersComeOnALaterTurn) {
    std::vector<std::string> order;
    // A center that answered at once would give asked, answered, other. The expected order holds
    // only if askPending stays suspended at its co_await until the second task has run.
    async::spawn(this->backend.queue, askPending(&this->backend.center, &order));
    async::spawn(this->backend.queue, otherWork(&order));
    iterateUntil(this->backend.queue.context(), [&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<std::string>{"asked", "other", "answered"}));
}

TEST(DesktopNotificationCenter, PendingRequestsOutliveTheProgramAndTheStoreKnowsWhenTheyFire) {
    GlibMainQueue queue;
    SystemClock clock;
    const std::string path = scratchFolder() + "/notifications.db";
    auto reminder = request("reminder", "Call Ada");
    reminder.trigger = TimeIntervalTrigger{15min};
    const auto before = std::chrono::system_clock::now();
    {
        // The inner scope destroys the first center before the second opens the same path, so the
        // reminder can only come from what was stored there.
        notifier::DesktopNotificationCenter program(queue, clock, path, "");
        ASSERT_TRUE(runOn(queue, program.add(reminder)));
    }
    const auto after = std::chrono::system_clock::now();

    notifier::DesktopNotificationCenter again(queue, clock, path, "");
    EXPECT_EQ(runOn(queue, again.pendingRequests()), std::vector<NotificationRequest>{reminder});
    const auto stored = notifier::NotificationStore(path).pending();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0].firesAt);
    // Flooring keeps the lower bound fair to a time kept in whole milliseconds: if before ends in
    // 0.4 ms, a time cut to the millisecond can lie 0.4 ms under before + 15min. The upper bound
    // needs no such care, as cutting only lowers the time.
    EXPECT_GE(*stored[0].firesAt, std::chrono::floor<std::chrono::milliseconds>(before) + 15min);
    EXPECT_LE(*stored[0].firesAt, after + 15min);
}

TEST(DesktopNotificationCenter, AddFailsWhenTheStoreCannotBeWritten) {
    GlibMainQueue queue;
    SystemClock clock;
    const std::string blocker = scratchFolder() + "/blocker";
    ASSERT_TRUE(g_file_set_contents(blocker.c_str(), "a file where a folder belongs", -1, nullptr));
    // The path goes through a regular file as if it were a folder, so no database can be created
    // there.
    notifier::DesktopNotificationCenter center(queue, clock, blocker + "/notifications.db", "");
    EXPECT_FALSE(runOn(queue, center.add(request("a", "t"))));
    EXPECT_TRUE(runOn(queue, center.pendingRequests()).empty());
    runOn(queue, center.removePending({"a"}));
}

} // namespace
} // namespace halvio
