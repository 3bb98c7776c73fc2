#pragma once

#include "async/MainQueue.h"
#include "platform/Platform.h"

#include <chrono>
#include <sigc++/connection.h>

namespace halvio::app {

// Keeps the morning summary and the reminders fresh while the program runs: the reminders when
// the program becomes active, both when it resigns and every half hour. Launch itself refreshes
// nothing; the activation that follows does.
class AppDelegate {
public:
    static constexpr std::chrono::seconds refreshInterval{1800};

    explicit AppDelegate(const Platform& platform);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Starts the half-hourly timer; it runs until the delegate goes.
    void launched();

private:
    void scheduleTimer();
    void refreshBoth();
    void refreshReminders();

    Platform platform_;
    async::MainQueue::TimerId timer_ = 0;
    sigc::connection becameActive_;
    sigc::connection resignedActive_;
};

} // namespace halvio::app
