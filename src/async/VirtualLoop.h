#pragma once

#include "async/Clock.h"
#include "async/MainQueue.h"

#include <deque>
#include <map>

namespace halvio::async {

// A main queue on virtual time for tests: waits cost no real time, and the clock moves only
// when the test advances it.
class VirtualLoop final : public MainQueue, public Clock {
public:
    // 2026-03-02 09:00:00 UTC, a Monday.
    static constexpr std::chrono::sys_seconds defaultStart{std::chrono::seconds{1772442000}};

    explicit VirtualLoop(std::chrono::system_clock::time_point start = defaultStart);
    ~VirtualLoop() override;

    void post(std::function<void()> work) override;
    TimerId schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;
    void cancel(TimerId id) override;

    std::chrono::system_clock::time_point now() const override { return now_; }
    const date::time_zone& zone() const override { return *zone_; }
    // Throws when the name is not in the time-zone database (a mistake in the test).
    void setZone(std::string_view name);

    // Runs posted work and timers that are due, without moving the clock.
    void runUntilIdle();
    // Moves the clock forward by `span`, running everything that falls due on the way at its time.
    void advance(std::chrono::nanoseconds span);
    // The computer sleeps for `span`: the clock moves on, but timers count running time only, so
    // each keeps the delay it had left. Runs nothing.
    void suspend(std::chrono::nanoseconds span);
    // Moves the clock to each next timer until none is left, at most `limit` ahead.
    void runAll(std::chrono::nanoseconds limit = std::chrono::hours{24 * 400});

    std::chrono::nanoseconds elapsed() const { return now_ - start_; }
    std::size_t pendingTimers() const { return timers_.size(); }

private:
    struct Timer {
        TimerId id;
        std::function<void()> work;
    };
    bool runOne();
    // Runs each timer due by `target` at its own time.
    void runTimersUntil(std::chrono::system_clock::time_point target);

    std::chrono::system_clock::time_point start_;
    std::chrono::system_clock::time_point now_;
    const date::time_zone* zone_;
    std::deque<std::function<void()>> posted_;
    std::multimap<std::chrono::system_clock::time_point, Timer> timers_;
    TimerId nextId_ = 1;
};

} // namespace halvio::async
