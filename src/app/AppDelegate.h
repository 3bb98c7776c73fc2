#pragma once

#include "async/MainQueue.h"
#include "platform/Platform.h"

#include <chrono>
#include <sigc++/connection.h>
#include <vector>

namespace halvio::app {

// Keeps the morning summary and the reminders fresh while the program runs: the reminders when
// the program becomes active, both when it resigns and every half hour. Launch itself refreshes
// nothing; the activation that follows does. Refreshes asked for before the first screen has
// settled (the business page shown or failed, or no page to show) wait for it, so that their
// requests and the notification agent's start never compete with the page's own start; they then
// run in the order asked. `startupHold` after launch they run regardless.
class AppDelegate {
public:
    static constexpr std::chrono::seconds refreshInterval{1800};
    static constexpr std::chrono::seconds startupHold{10};

    explicit AppDelegate(const Platform& platform);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Starts the half-hourly timer; it runs until the delegate goes.
    void launched();
    // The first screen has settled; later calls do nothing.
    void screenSettled();

private:
    enum class Refresh { Reminders, Both };

    void scheduleTimer();
    void ask(Refresh refresh);
    void run(Refresh refresh);

    Platform platform_;
    async::MainQueue::TimerId timer_ = 0;
    async::MainQueue::TimerId hold_ = 0;
    bool settled_ = false;
    std::vector<Refresh> held_;
    sigc::connection becameActive_;
    sigc::connection resignedActive_;
};

} // namespace halvio::app
