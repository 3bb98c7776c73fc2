/*
 * Checks how PageLoad turns the engine's reports about a load into three things: the offline card,
 * whether WebCommands may deliver to the page, and a stop or a new try. A load is reported as
 * started, then committed and finished, or as a failure followed by finished all the same.
 * PageLoad leaves some work to a later turn of the loop and runs timers on it, so the tests play
 * the reports by hand, move the fake loop on and then look at what was written. An unset `offline`
 * shows that the card was left alone.
 */
#include "web/PageLoad.h"

#include "support/FakePlatform.h"
#include "unit/web/RecordingPage.h"
#include "web/WebCommands.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::web::LoadFailure;
using halvio::web::PageLoad;
using halvio::web::WebCommands;

namespace {

class PageLoadTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        commands().webView = page;
    }
    static WebCommands& commands() { return WebCommands::shared(); }
    void run() { fakes.loop->runUntilIdle(); }

    // The engine's report for a load that arrives and finishes.
    void loadSucceeds() {
        load->started();
        load->committed();
        load->finished();
        run();
    }
    // The engine's report for a load that ends before it committed: a failure, then the finish.
    void loadFails(LoadFailure failure) {
        load->started();
        load->failedProvisionally(failure);
        load->finished();
        run();
    }

    std::shared_ptr<halvio::testing::RecordingPage> page = std::make_shared<halvio::testing::RecordingPage>();
    // The screen's flag, as last written; nothing while never written.
    std::optional<bool> offline;
    int stops = 0;
    int loadsAgain = 0;
    // What the engine's report of a stopped load comes to.
    LoadFailure stoppedAs = LoadFailure::Cancelled;
    // Declared last, so it is destroyed before the members its callbacks write to. The stop
    // callback reports the ended load before it returns, so PageLoad has to know the stop as its
    // own before it makes the call.
    std::unique_ptr<PageLoad> load = std::make_unique<PageLoad>(
        fakes.loop, [this](bool value) { offline = value; },
        [this] {
            // Stopping makes the engine report a cancelled load at once.
            ++stops;
            load->failedProvisionally(stoppedAs);
            load->finished();
        },
        [this] { ++loadsAgain; });
};

TEST_F(PageLoadTest, AnActionBeforeTheFirstLoadIsDeliveredOnceAfterIt) {
    commands().action("talk");
    load->started();
    load->committed();
    load->finished();
    EXPECT_TRUE(page->scripts.empty()) << "the change lands on a later turn";
    run();
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});
    EXPECT_EQ(offline, false);

    loadSucceeds();
    EXPECT_EQ(page->scripts.size(), 1u);
}

TEST_F(PageLoadTest, AnActionAfterANavigationStartedWaitsForItsEnd) {
    loadSucceeds();
    ASSERT_TRUE(commands().pageReady);

    load->started();
    // Lets the effect of started land, so that the action meets a page that is no longer ready and
    // is held.
    run();
    commands().action("talk");
    EXPECT_TRUE(page->scripts.empty());
    load->committed();
    load->finished();
    run();
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});
}

TEST_F(PageLoadTest, AFailedLoadShowsTheCardAndItsFinishIsNoFinish) {
    commands().action("talk");
    // The finish that follows the failure must not mark the page ready, or the held action would
    // be spent on a page that never came.
    loadFails(LoadFailure::Failed);
    EXPECT_EQ(offline, true);
    EXPECT_FALSE(commands().pageReady);
    EXPECT_TRUE(page->scripts.empty());

    loadSucceeds();
    EXPECT_EQ(offline, false);
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});
}

TEST_F(PageLoadTest, ACancelledLoadChangesNothing) {
    loadSucceeds();
    offline.reset();
    commands().action("talk");
    // The page was ready, so the action has already gone out; after the clear, an empty list shows
    // that it is not sent again.
    page->scripts.clear();

    loadFails(LoadFailure::Cancelled);
    EXPECT_FALSE(offline);
    EXPECT_FALSE(commands().pageReady) << "ready only again after a load finishes";
    EXPECT_TRUE(page->scripts.empty());
}

TEST_F(PageLoadTest, ALoadTheNetworkCancelledOnItsOwnIsMadeAgainALittleLaterAFewTimes) {
    // Each loadFails starts a load, as a real new try would, and that start must not reset the
    // count, or the tries would never run out. The first timesAgain failures each earn one try
    // after againAfter; the next one shows the card.
    for (int time = 1; time <= PageLoad::timesAgain; ++time) {
        loadFails(LoadFailure::CancelledByNetwork);
        fakes.loop->advance(PageLoad::againAfter - 1ms);
        EXPECT_EQ(loadsAgain, time - 1) << "not at once: the network needs a moment";
        fakes.loop->advance(1ms);
        EXPECT_EQ(loadsAgain, time);
        EXPECT_FALSE(offline) << "no card while the load is made again";
        EXPECT_FALSE(commands().pageReady);
    }
    loadFails(LoadFailure::CancelledByNetwork);
    fakes.loop->advance(1min);
    EXPECT_EQ(loadsAgain, PageLoad::timesAgain);
    EXPECT_EQ(offline, true);

    // A page that arrives earns the next cut-short load its tries again.
    loadSucceeds();
    EXPECT_EQ(offline, false);
    loadFails(LoadFailure::CancelledByNetwork);
    fakes.loop->advance(PageLoad::againAfter);
    EXPECT_EQ(loadsAgain, PageLoad::timesAgain + 1);
    loadSucceeds();
    EXPECT_TRUE(commands().pageReady);
    EXPECT_EQ(offline, false);
}

TEST_F(PageLoadTest, ALoadStartedMeanwhileStandsForTheOneToBeMadeAgain) {
    loadFails(LoadFailure::CancelledByNetwork);
    // This load comes while the new try is still waiting, and calls it off.
    loadSucceeds();
    fakes.loop->advance(1min);
    EXPECT_EQ(loadsAgain, 0);

    loadFails(LoadFailure::CancelledByNetwork);
    load.reset();
    fakes.loop->advance(1min);
    EXPECT_EQ(loadsAgain, 0) << "nothing is made again for a view that is gone";
}

TEST_F(PageLoadTest, ALoadMadeAgainThatTimesOutStillFails) {
    loadFails(LoadFailure::CancelledByNetwork);
    fakes.loop->advance(PageLoad::againAfter);
    ASSERT_EQ(loadsAgain, 1);
    load->started();
    // The limit holds for a new try as well. Stopping it counts as a failure and not as a cut by
    // the network, so it earns no further try.
    fakes.loop->advance(PageLoad::loadLimit);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(offline, true);
    EXPECT_EQ(loadsAgain, 1);
}

TEST_F(PageLoadTest, AFailureAfterCommitLeavesTheCardAloneAndThePageNotReady) {
    loadSucceeds();
    offline.reset();
    load->started();
    load->committed();
    // This failure has a report of its own, without a kind, and the finish that follows it must
    // not make the page ready.
    load->failedAfterCommit();
    load->finished();
    run();
    EXPECT_FALSE(offline);
    EXPECT_FALSE(commands().pageReady);
}

TEST_F(PageLoadTest, ALoadEndedByPolicyLeavesThePageAsReadyAsItWas) {
    loadFails(LoadFailure::InterruptedByPolicy);
    EXPECT_FALSE(offline) << "a download is no failure to show";
    EXPECT_FALSE(commands().pageReady) << "no page was ready before";

    loadSucceeds();
    // Readiness goes back to what it was before the load started: false in the first part, true
    // here.
    loadFails(LoadFailure::InterruptedByPolicy);
    EXPECT_EQ(offline, false);
    EXPECT_TRUE(commands().pageReady);
    commands().action("talk");
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});
}

TEST_F(PageLoadTest, AnotherSitesLoadLeavesThePageAsReadyAsItWasAndNeverShowsTheCard) {
    loadFails(LoadFailure::OtherSite);
    EXPECT_FALSE(offline);
    EXPECT_FALSE(commands().pageReady) << "no page was ready before";

    loadSucceeds();
    offline.reset();
    load->started();
    run();
    commands().action("talk");
    load->failedProvisionally(LoadFailure::OtherSite);
    load->finished();
    run();
    EXPECT_FALSE(offline);
    EXPECT_TRUE(commands().pageReady);
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});

    // Another site that never answers is stopped at the limit, and still is no failure of ours.
    stoppedAs = LoadFailure::OtherSite;
    load->started();
    // The stop is PageLoad's own here too, yet the report says OtherSite, and that outweighs the
    // rule that turns its own stop into a failure.
    fakes.loop->advance(PageLoad::loadLimit);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(offline);
    EXPECT_TRUE(commands().pageReady);
    EXPECT_EQ(loadsAgain, 0);
}

TEST_F(PageLoadTest, AnActionHeldDuringALoadEndedByPolicyReachesThePageItStayedOn) {
    loadSucceeds();
    load->started();
    run();
    commands().action("talk");
    load->failedProvisionally(LoadFailure::InterruptedByPolicy);
    load->finished();
    run();
    EXPECT_EQ(page->scripts, std::vector<std::string>{WebCommands::scriptFor("talk")});
    EXPECT_FALSE(commands().queued);
}

TEST_F(PageLoadTest, ALoadThatDoesNotCommitWithinSixtySecondsFails) {
    load->started();
    fakes.loop->advance(59s);
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(offline);
    fakes.loop->advance(1s);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(offline, true) << "the cancellation our own stop causes is a failure";
    EXPECT_FALSE(commands().pageReady);

    // The next real cancellation is a cancellation again.
    loadSucceeds();
    // The mark of PageLoad's own stop must not outlast the load it was set for, or this
    // cancellation would show the card.
    loadFails(LoadFailure::Cancelled);
    EXPECT_EQ(offline, false);
}

TEST_F(PageLoadTest, TheLimitRunsFromStartToCommitAndRestartsWithEachLoad) {
    load->started();
    fakes.loop->advance(40s);
    load->committed();
    fakes.loop->advance(40s); // a page may take long to arrive once it has committed
    load->finished();
    run();
    EXPECT_EQ(stops, 0);

    load->started();
    fakes.loop->advance(40s);
    load->started(); // replaced by another load
    // That makes 99 seconds since the first start but 59 since the second: a new start replaces
    // the running limit.
    fakes.loop->advance(59s);
    EXPECT_EQ(stops, 0);
    fakes.loop->advance(1s);
    EXPECT_EQ(stops, 1);

    loadFails(LoadFailure::Failed);
    fakes.loop->advance(2min);
    EXPECT_EQ(stops, 1) << "a load that ended needs no stop";
}

TEST_F(PageLoadTest, WorkForALaterTurnIsDroppedWhenTheViewIsGone) {
    commands().action("talk");
    load->started();
    load->committed();
    load->finished();
    // Destroyed before the loop turns: the pending work must not touch the object that is gone,
    // and the action stays queued for a later page.
    load.reset();
    run();
    EXPECT_FALSE(offline);
    EXPECT_TRUE(page->scripts.empty());
    EXPECT_EQ(commands().queued, "talk");

    load = std::make_unique<PageLoad>(
        fakes.loop, [this](bool value) { offline = value; }, [this] { ++stops; }, [this] { ++loadsAgain; });
    // The same holds for the limit's timer: two minutes go past the 60 seconds with no stop.
    load->started();
    load.reset();
    fakes.loop->advance(2min);
    EXPECT_EQ(stops, 0);
}

} // namespace
