/*
 * Checks when the delegate fetches the morning and reminders feeds: on changes of activity, every
 * half hour, and not before the first screen settles or the startup hold runs out. Each test
 * builds a delegate on the fake platform, moves the fake clock and activity by hand, and compares
 * fetched() with the exact feeds and seconds it expects.
 */
#include "app/AppDelegate.h"

#include "support/FakePlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The feeds each refresh fetched, in order, with the second at which it asked.
class AppDelegateTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        storeLink("https://acme.halvio.localhost/?key=abcdefghijklmnop");
        // Each request is answered with a 500, so the expected lists also show that a failed
        // morning fetch does not keep the reminders fetch after it from going out.
        fakes.http->setHandler([](const halvio::HttpRequest&) { return halvio::HttpResponse{500, {}, ""}; });
    }
    std::vector<std::string> fetched() const {
        std::vector<std::string> feeds;
        for (const auto& sent : fakes.http->sent()) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sent.at - start).count();
            // A request without /api/morning in its address counts as reminders, whatever it asked
            // for.
            const bool morning = sent.request.url.find("/api/morning") != std::string::npos;
            feeds.push_back((morning ? "morning@" : "reminders@") + std::to_string(seconds));
        }
        return feeds;
    }
    // Read while the fixture is constructed, before a test moves the clock, so seconds count from
    // zero.
    std::chrono::system_clock::time_point start = fakes.loop->now();
};

TEST_F(AppDelegateTest, LaunchRefreshesNothingAndActivityRefreshesByItsRules) {
    halvio::app::AppDelegate delegate(halvio::Platform::current());
    delegate.launched();
    delegate.screenSettled();
    fakes.loop->runUntilIdle();
    EXPECT_THAT(fetched(), IsEmpty());

    fakes.applicationActivity->becomeActive();
    fakes.loop->runUntilIdle();
    EXPECT_THAT(fetched(), ElementsAre("reminders@0"));

    fakes.loop->advance(10s);
    // Resigning asks for both feeds, where becoming active asked for reminders alone.
    fakes.applicationActivity->resignActive();
    fakes.loop->runUntilIdle();
    EXPECT_THAT(fetched(), ElementsAre("reminders@0", "morning@10", "reminders@10"));
}

TEST_F(AppDelegateTest, RefreshesAskedForBeforeTheFirstScreenSettlesWaitForItInTheirOrder) {
    halvio::app::AppDelegate delegate(halvio::Platform::current());
    delegate.launched();
    // While held, the first activation asks for one fetch, the first resignation for two, the
    // repeated resignation for none and the last activation for one: four in all, sent at second
    // 3.
    fakes.applicationActivity->becomeActive();
    fakes.applicationActivity->resignActive();
    fakes.applicationActivity->resignActive();
    fakes.applicationActivity->becomeActive();
    fakes.loop->advance(3s);
    EXPECT_THAT(fetched(), IsEmpty()) << "the page is starting";

    delegate.screenSettled();
    fakes.loop->runUntilIdle();
    EXPECT_THAT(fetched(), ElementsAre("reminders@3", "morning@3", "reminders@3", "reminders@3"));
    // Settled once: later activity refreshes at once, and the hold's end adds nothing.
    delegate.screenSettled();
    fakes.applicationActivity->becomeActive();
    fakes.loop->advance(halvio::app::AppDelegate::startupHold);
    EXPECT_THAT(fetched(),
                ElementsAre("reminders@3", "morning@3", "reminders@3", "reminders@3", "reminders@3"));
}

TEST_F(AppDelegateTest, AScreenThatNeverSettlesHoldsRefreshesOnlyForTheHold) {
    halvio::app::AppDelegate delegate(halvio::Platform::current());
    delegate.launched();
    fakes.applicationActivity->becomeActive();
    // The hold runs from launched() and ends at second 10; at second 9 nothing may have been sent.
    fakes.loop->advance(halvio::app::AppDelegate::startupHold - 1s);
    EXPECT_THAT(fetched(), IsEmpty());
    fakes.loop->advance(1s);
    EXPECT_THAT(fetched(), ElementsAre("reminders@10"));
}

TEST_F(AppDelegateTest, EveryHalfHourBothAreRefreshedMorningFirst) {
    halvio::app::AppDelegate delegate(halvio::Platform::current());
    delegate.launched();
    fakes.loop->advance(1799s);
    EXPECT_THAT(fetched(), IsEmpty());
    // 1799 + 3601 = 5400, so this single advance crosses three firings, the last exactly at its
    // end.
    fakes.loop->advance(3601s);
    EXPECT_THAT(fetched(), ElementsAre("morning@1800", "reminders@1800", "morning@3600", "reminders@3600",
                                       "morning@5400", "reminders@5400"));
}

TEST_F(AppDelegateTest, FiringsDoNotWaitForSlowRefreshes) {
    // Each fetch takes longer than the timer's interval.
    fakes.http->setLatency(2000s);
    {
        halvio::app::AppDelegate delegate(halvio::Platform::current());
        delegate.launched();
        fakes.loop->advance(3600s);
        // The first morning reply is due at 3800, so its reminders fetch has not begun by 3600,
        // yet the second firing starts a morning fetch of its own.
        EXPECT_THAT(fetched(), ElementsAre("morning@1800", "morning@3600"));
    }
    // The refreshes still under way run to their end.
    fakes.loop->runAll();
}

TEST_F(AppDelegateTest, AGoneDelegateNeitherListensNorFires) {
    {
        halvio::app::AppDelegate delegate(halvio::Platform::current());
        delegate.launched();
    }
    fakes.applicationActivity->becomeActive();
    // An hour spans two firings, so a timer that outlived the delegate would show here.
    fakes.loop->advance(3600s);
    EXPECT_THAT(fetched(), IsEmpty());
}

} // namespace
