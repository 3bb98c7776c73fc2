#pragma once

#include "async/MainQueue.h"

#include <chrono>
#include <functional>

namespace halvio {

// Turns what the application's windows report about the focus into becoming active and
// resigning. Becoming active is announced at once. Resigning waits a little first: when one of
// the application's windows closes, the window manager hands the focus to another of them in a
// step of its own, and in between no window has it; that is no leaving. Only changes are
// announced.
class ActivityAnnouncer {
public:
    static constexpr std::chrono::milliseconds resignDelay{250};

    // `announce` gets each change: becoming active from inside `report`, resigning from a timer
    // on `queue`.
    ActivityAnnouncer(async::MainQueue& queue, bool active, std::function<void(bool active)> announce);
    ~ActivityAnnouncer();
    ActivityAnnouncer(const ActivityAnnouncer&) = delete;
    ActivityAnnouncer& operator=(const ActivityAnnouncer&) = delete;

    // Whether one of the windows has the focus now.
    void report(bool anyWindowActive);
    // The state last announced (or given at construction).
    bool active() const { return active_; }

private:
    async::MainQueue& queue_;
    std::function<void(bool)> announce_;
    bool active_;
    async::MainQueue::TimerId resign_ = 0;
};

} // namespace halvio
