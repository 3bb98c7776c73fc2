#pragma once

#include <cstddef>
#include <functional>
#include <glib.h>
#include <vector>

namespace halvio::bench {

// Measures how long the main loop stays away from polling: the time from the end of one poll
// (its sources' checks) to the start of the next iteration (its sources' preparations) is one
// turn of work, during which no input, drawing or timer gets handled. A never-ready source of the
// highest priority is prepared first and checked first in every iteration, so it sees every turn
// without changing what the loop does.
class TurnWatch {
public:
    struct Turn {
        double wallMs = 0;
        // CPU time of the main thread in the same stretch: less than the wall time when the
        // thread waited for a processor (other processes) or for the disk.
        double cpuMs = 0;
        // From start() to the start of the turn.
        double atMs = 0;
    };

    // `everyTurn` runs at the start of each iteration while watching, to sample state cheaply.
    explicit TurnWatch(std::function<void()> everyTurn = {}, GMainContext* context = nullptr);
    ~TurnWatch();
    TurnWatch(const TurnWatch&) = delete;
    TurnWatch& operator=(const TurnWatch&) = delete;

    // Forgets earlier figures and watches until pause().
    void start();
    // Stops watching while the caller does work of its own between loop iterations (reading
    // memory), and resumes, keeping the figures.
    void pause();
    void resume();

    std::size_t turns() const { return turns_; }
    // The longest turns by wall time, longest first.
    const std::vector<Turn>& longest() const { return longest_; }
    // The turn that used the most CPU time.
    const Turn& hungriest() const { return hungriest_; }
    // Turns longer than one frame at 60 Hz (16 ms), and than 50 ms.
    std::size_t slowTurns() const { return slow_; }
    std::size_t verySlowTurns() const { return verySlow_; }
    // Time watched, and the wall and CPU time spent in turns meanwhile.
    double watchedMs() const { return watchedUs_ / 1e3; }
    double busyMs() const { return busyMs_; }
    double busyCpuMs() const { return busyCpuMs_; }

private:
    struct Source;
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean check(GSource* source);
    void turnStarted();
    void pollEnded();
    void record(const Turn& turn);

    static constexpr std::size_t kept = 8;
    std::function<void()> everyTurn_;
    GSource* source_;
    bool watching_ = false;
    gint64 startedAt_ = 0;
    gint64 resumedAt_ = 0;
    gint64 watchedUs_ = 0;
    double busyMs_ = 0;
    double busyCpuMs_ = 0;
    // Of the last poll's end; 0 before the first one.
    gint64 polledAt_ = 0;
    double polledCpuMs_ = 0;
    std::size_t turns_ = 0;
    std::vector<Turn> longest_;
    Turn hungriest_;
    std::size_t slow_ = 0;
    std::size_t verySlow_ = 0;
};

} // namespace halvio::bench
