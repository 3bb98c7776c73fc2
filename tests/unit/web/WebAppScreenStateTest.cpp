/*
 * Checks what the web app screen does when it first appears and when the program is left and
 * returned to. WebAppScreenState runs against fake ports with the fake loop as its clock, so long
 * absences and slow replies cost no waiting. Reloads show as growth of the screen's reload token,
 * and the order of the startup is read from the calls that the notification and HTTP fakes
 * recorded. ReloadCounter is tested by itself.
 */
#include "web/WebAppScreenState.h"

#include "support/FakePlatform.h"
#include "web/ReloadCounter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::AuthorizationStatus;
using halvio::HttpRequest;
using halvio::HttpResponse;
using halvio::web::WebAppScreenState;

namespace {

const std::string link = "https://acme.halvio.localhost/?key=abcdefghijklmnop";
const std::string morningReply =
    R"({"days":[{"date":"2026-03-03","title":"Tuesday","subtitle":"2 jobs","body":"First at 8:30"}]})";
// The id and time come back in the identifier that the startup test counts,
// reminder-a@2026-03-02T12:00, so the two must change together.
const std::string remindersReply =
    R"({"timezone":"UTC","items":[{"id":"a","at":"2026-03-02T12:00","title":"Call","body":"Ann"}]})";

bool isFeed(const std::string& url, std::string_view path) {
    return url.find(path) != std::string::npos;
}

class WebAppScreenStateTest : public halvio::testing::PlatformTest {
protected:
    // Held by pointer so that a test can destroy the screen at a chosen moment, even with its
    // startup still under way. The link has to parse, as the result is dereferenced unchecked.
    std::unique_ptr<WebAppScreenState> makeScreen() {
        return std::make_unique<WebAppScreenState>(*halvio::Url::parse(link), fakes.ports());
    }
    // Requests in the order they were sent. Whatever is not the morning feed is listed as
    // reminders, so an unexpected request shows up as an extra entry.
    std::vector<std::string> fetched() const {
        std::vector<std::string> paths;
        for (const auto& sent : fakes.http->sent())
            paths.push_back(isFeed(sent.request.url, "/api/morning") ? "morning" : "reminders");
        return paths;
    }
    // Matches whole entries, so "status" does not count a call that merely contains the word.
    long count(std::string_view call) const {
        const auto& calls = fakes.notifications->calls();
        return std::count(calls.begin(), calls.end(), call);
    }
    void answerFeeds() {
        fakes.http->setHandler([](const HttpRequest& request) {
            return HttpResponse{200, {}, isFeed(request.url, "/api/morning") ? morningReply : remindersReply};
        });
    }
};

struct Step {
    std::chrono::seconds at; // from the start of the case
    enum { Resign, Activate } event;
};

struct AbsenceCase {
    const char* name;
    std::vector<Step> steps;
    int reloads;
};

TEST_F(WebAppScreenStateTest, ReloadsOnReturnAfterMoreThanHalfAnHourAway) {
    // The limit itself does not count: 1800 s gives no reload, 1801 s gives one. A second
    // departure restarts the measurement, so leaving at 0 s and 100 s and returning at 1900 s
    // makes 1800 s away, and returning at 1901 s makes 1801 s.
    const std::vector<AbsenceCase> cases{
        {"exactly 1800 s", {{0s, Step::Resign}, {1800s, Step::Activate}}, 0},
        {"1801 s", {{0s, Step::Resign}, {1801s, Step::Activate}}, 1},
        {"active without leaving first", {{5000s, Step::Activate}}, 0},
        {"measured from the second departure",
         {{0s, Step::Resign}, {100s, Step::Resign}, {1900s, Step::Activate}},
         0},
        {"second departure, long enough",
         {{0s, Step::Resign}, {100s, Step::Resign}, {1901s, Step::Activate}},
         1},
        {"a return forgets the departure",
         {{0s, Step::Resign}, {10s, Step::Activate}, {4000s, Step::Activate}},
         0},
        {"each long absence once",
         {{0s, Step::Resign}, {2000s, Step::Activate}, {2000s, Step::Resign}, {4000s, Step::Activate}},
         2},
    };
    for (const auto& c : cases) {
        auto screen = makeScreen();
        // The card is put up first so that the check at the end can tell whether a return took it
        // down.
        screen->setOffline(true);
        const auto start = fakes.loop->elapsed();
        for (const auto& step : c.steps) {
            // The fake clock runs on from case to case, so a step is placed relative to the start
            // of its own case. For a case starting at 1800 s, a step at 1801 s means 3601 s on the
            // clock. Two steps at the same time advance by zero.
            fakes.loop->advance(start + step.at - fakes.loop->elapsed());
            if (step.event == Step::Resign)
                fakes.applicationActivity->resignActive();
            else
                fakes.applicationActivity->becomeActive();
        }
        EXPECT_EQ(screen->reloadToken(), c.reloads) << c.name;
        EXPECT_TRUE(screen->offline()) << c.name << ": a reload leaves the card to the load";
    }
}

TEST_F(WebAppScreenStateTest, AGoneScreenNoLongerListens) {
    // There is nothing to expect afterwards: the test is that the events do not reach the
    // destroyed object, which a subscription left behind would do.
    makeScreen().reset();
    fakes.applicationActivity->resignActive();
    fakes.loop->advance(1h);
    fakes.applicationActivity->becomeActive();
}

TEST_F(WebAppScreenStateTest, TryAgainHidesTheCardBeforeItReloads) {
    auto screen = makeScreen();
    screen->setOffline(true);
    std::vector<std::pair<bool, int>> seen;
    // Takes a snapshot at each change, as the final state alone would not show the order. Were the
    // token raised first, the first pair would be {true, 1}.
    screen->onChange().connect([&] { seen.emplace_back(screen->offline(), screen->reloadToken()); });
    screen->tryAgain();
    EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{false, 0}, {false, 1}}));
}

TEST(ReloadCounter, EachChangeOfTheCounterReloadsOnce) {
    // The first argument is the current count, the second tells whether a page is committed. A
    // changed count leads to a step and the flag picks which: 1 without a page loads the address,
    // 2 with a page reloads it.
    halvio::web::ReloadCounter counter;
    EXPECT_EQ(counter.update(0, true), halvio::web::ReloadStep::Nothing)
        << "a redraw never reloads by itself";
    EXPECT_EQ(counter.update(1, false), halvio::web::ReloadStep::LoadAddress)
        << "nothing committed to reload";
    EXPECT_EQ(counter.update(1, true), halvio::web::ReloadStep::Nothing);
    EXPECT_EQ(counter.update(2, true), halvio::web::ReloadStep::Reload);
}

TEST_F(WebAppScreenStateTest, StartupAsksForPermissionThenRefreshesMorningThenReminders) {
    storeLink(link);
    fakes.notifications->setStatus(AuthorizationStatus::NotDetermined);
    std::vector<std::string> pendingWhenRemindersFetched;
    // Looks at the pending notifications at the moment the reminders are requested, which shows
    // whether the morning refresh had already scheduled its own.
    fakes.http->setHandler([&](const HttpRequest& request) {
        if (isFeed(request.url, "/api/reminders"))
            pendingWhenRemindersFetched = fakes.notifications->pendingIdentifiers();
        return HttpResponse{200, {}, isFeed(request.url, "/api/morning") ? morningReply : remindersReply};
    });
    auto screen = makeScreen();
    screen->appeared();
    EXPECT_TRUE(fakes.notifications->calls().empty()) << "the task starts on a later turn";
    fakes.loop->runAll();

    const auto& calls = fakes.notifications->calls();
    ASSERT_GE(calls.size(), 3u);
    // The first status finds the question still open, the request asks it, and the second status
    // belongs to the morning refresh.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"status", "request", "status"}));
    EXPECT_EQ(fetched(), (std::vector<std::string>{"morning", "reminders"}));
    EXPECT_FALSE(pendingWhenRemindersFetched.empty())
        << "the morning refresh ends before the reminders start";
    for (const auto& identifier : pendingWhenRemindersFetched)
        EXPECT_TRUE(identifier.starts_with("morning-")) << identifier;
    EXPECT_EQ(count("add reminder-a@2026-03-02T12:00"), 1);
}

TEST_F(WebAppScreenStateTest, StartupDoesNotAskAgainOnceTheUserDecided) {
    storeLink(link);
    answerFeeds();
    for (const auto status : {AuthorizationStatus::Authorized, AuthorizationStatus::Denied}) {
        // A new fake for each status starts the call counts from zero. It is installed before the
        // screen is made, so the screen and code that goes through Platform use the same one.
        fakes.notifications = std::make_shared<halvio::testing::FakeNotificationCenter>(*fakes.loop);
        fakes.notifications->setStatus(status);
        halvio::Platform::install(fakes.ports());
        auto screen = makeScreen();
        screen->appeared();
        fakes.loop->runAll();
        EXPECT_EQ(count("request"), 0) << static_cast<int>(status);
        // One check by the startup itself and one by each of the two refreshes.
        EXPECT_EQ(count("status"), 3)
            << static_cast<int>(status) << ": both refreshes run whatever the answer";
    }
}

TEST_F(WebAppScreenStateTest, AScreenGoneBeforeItsStartupRanAsksNothing) {
    storeLink(link);
    answerFeeds();
    fakes.notifications->setStatus(AuthorizationStatus::NotDetermined);
    auto screen = makeScreen();
    screen->appeared();
    // The startup task is already posted but has not had its turn, so it must notice that its
    // screen is gone.
    screen.reset();
    fakes.loop->runAll();
    EXPECT_EQ(count("request"), 0);
    EXPECT_TRUE(fakes.http->sent().empty());
}

TEST_F(WebAppScreenStateTest, AScreenGoneDuringItsStartupStopsBeforeTheNextRefresh) {
    storeLink(link);
    answerFeeds();
    // With replies taking 10 s, the morning request is still in flight after 1 s. The screen goes
    // then, and the late reply must not lead on to the reminders.
    fakes.http->setLatency(10s);
    auto screen = makeScreen();
    screen->appeared();
    fakes.loop->advance(1s);
    ASSERT_EQ(fetched(), std::vector<std::string>{"morning"});
    screen.reset();
    fakes.loop->runAll();
    EXPECT_EQ(fetched(), std::vector<std::string>{"morning"});
    EXPECT_EQ(count("status"), 2) << "the reminders refresh never started";
}

} // namespace
