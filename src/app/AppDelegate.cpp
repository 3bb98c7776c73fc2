/*
 * Turns activity signals and a self-renewing timer into refresh requests that all pass through
 * ask(), which runs them at once or holds them until screenSettled() flushes the list. The signals
 * are connected on construction, but the timer and the startup limit begin only with launched().
 */
#include "app/AppDelegate.h"

#include "async/Spawn.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"

#include <utility>

namespace halvio::app {

namespace {

// Awaited in turn, so the reminders' refresh starts only after the morning summary's has finished.
async::Task<void> refreshMorningThenReminders() {
    co_await MorningSummary::shared().refresh();
    co_await Reminders::shared().refresh();
}

} // namespace

AppDelegate::AppDelegate(const Platform& platform) : platform_(platform) {
    if (platform_.applicationActivity) {
        becameActive_ =
            platform_.applicationActivity->becameActive().connect([this] { ask(Refresh::Reminders); });
        resignedActive_ =
            platform_.applicationActivity->resignedActive().connect([this] { ask(Refresh::Both); });
    }
}

// The slots and timer callbacks capture this, so none may fire once the members are gone.
AppDelegate::~AppDelegate() {
    becameActive_.disconnect();
    resignedActive_.disconnect();
    if (timer_ != 0)
        platform_.queue->cancel(timer_);
    if (hold_ != 0)
        platform_.queue->cancel(hold_);
}

void AppDelegate::launched() {
    if (timer_ == 0)
        scheduleTimer();
    if (hold_ == 0 && !settled_)
        hold_ = platform_.queue->schedule(startupHold, [this] {
            hold_ = 0;
            screenSettled();
        });
}

void AppDelegate::screenSettled() {
    if (std::exchange(settled_, true))
        return;
    // When the hold timer itself led here, hold_ is already 0 and nothing is cancelled.
    if (hold_ != 0)
        platform_.queue->cancel(std::exchange(hold_, 0));
    // Requests for Reminders, Both, Both made while held arrive here as Reminders, Both.
    for (const auto refresh : std::exchange(held_, {}))
        run(refresh);
}

void AppDelegate::scheduleTimer() {
    timer_ = platform_.queue->schedule(refreshInterval, [this] {
        // Firings do not wait for one another's refreshes.
        scheduleTimer();
        ask(Refresh::Both);
    });
}

void AppDelegate::ask(Refresh refresh) {
    if (settled_) {
        run(refresh);
        return;
    }
    // Asked twice in a row while held, once is as fresh.
    if (held_.empty() || held_.back() != refresh)
        held_.push_back(refresh);
}

void AppDelegate::run(Refresh refresh) {
    if (refresh == Refresh::Both)
        async::spawn(*platform_.queue, refreshMorningThenReminders());
    else
        async::spawn(*platform_.queue, Reminders::shared().refresh());
}

} // namespace halvio::app
