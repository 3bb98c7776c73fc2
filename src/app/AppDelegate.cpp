/*
 * Turns the program's activation signals and a self-renewing timer into refreshes of the morning
 * summary and the reminders. Refreshes are spawned on the platform's queue and not awaited here.
 * The signal and timer callbacks hold `this`, so the destructor ends them all.
 */
#include "app/AppDelegate.h"

#include "async/Spawn.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"

namespace halvio::app {

namespace {

// The reminders' refresh starts only once the summary's has finished; if that one throws, the
// reminders are not reached.
async::Task<void> refreshMorningThenReminders() {
    co_await MorningSummary::shared().refresh();
    co_await Reminders::shared().refresh();
}

} // namespace

AppDelegate::AppDelegate(const Platform& platform) : platform_(platform) {
    if (platform_.applicationActivity) {
        becameActive_ = platform_.applicationActivity->becameActive().connect([this] { refreshReminders(); });
        resignedActive_ = platform_.applicationActivity->resignedActive().connect([this] { refreshBoth(); });
    }
}

AppDelegate::~AppDelegate() {
    becameActive_.disconnect();
    resignedActive_.disconnect();
    if (timer_ != 0)
        platform_.queue->cancel(timer_);
}

void AppDelegate::launched() {
    // Zero means no timer, so a second call cannot start a second chain.
    if (timer_ == 0)
        scheduleTimer();
}

void AppDelegate::scheduleTimer() {
    // Each firing books the next, so `timer_` holds the id the destructor has to cancel.
    timer_ = platform_.queue->schedule(refreshInterval, [this] {
        // Firings do not wait for one another's refreshes.
        scheduleTimer();
        refreshBoth();
    });
}

void AppDelegate::refreshBoth() {
    async::spawn(*platform_.queue, refreshMorningThenReminders());
}

void AppDelegate::refreshReminders() {
    async::spawn(*platform_.queue, Reminders::shared().refresh());
}

} // namespace halvio::app
