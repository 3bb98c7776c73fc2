/*
 * Measures how long a GLib main loop works between two polls, in wall time and in CPU time of its
 * thread. A source that is never ready is attached to the loop: check() notes when a poll has
 * ended, and the next prepare() closes the turn there, so time spent waiting in the poll is left
 * out. start() clears the totals and begins watching; pause() and resume() then cut out stretches
 * that are not part of the load.
 */
#include "TurnWatch.h"

#include <algorithm>
#include <ctime>

namespace halvio::bench {

namespace {

// Counts the calling thread alone, so work done on other threads does not show in a turn's CPU
// time.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

// GLib allocates this and hands it back as a GSource*, so `base` must stay the first member for
// the casts to hold.
struct TurnWatch::Source {
    GSource base;
    TurnWatch* watch;
};

TurnWatch::TurnWatch(std::function<void()> everyTurn, GMainContext* context)
    : everyTurn_(std::move(everyTurn)) {
    // Never ready, so never dispatched.
    static GSourceFuncs funcs{&TurnWatch::prepare,
                              &TurnWatch::check,
                              [](GSource*, GSourceFunc, gpointer) { return gboolean{G_SOURCE_CONTINUE}; },
                              nullptr,
                              nullptr,
                              nullptr};
    source_ = g_source_new(&funcs, sizeof(Source));
    // A bare pointer to this object, so the watch must stay at its address while the source is
    // attached.
    reinterpret_cast<Source*>(source_)->watch = this;
    // Before every other source, so that it is prepared and checked in every iteration.
    g_source_set_priority(source_, G_PRIORITY_HIGH - 1000);
    g_source_set_name(source_, "halvio turn watch");
    g_source_attach(source_, context);
}

// Destroying detaches the source, so the loop stops calling into this object; the unref then gives
// up the reference from g_source_new().
TurnWatch::~TurnWatch() {
    g_source_destroy(source_);
    g_source_unref(source_);
}

void TurnWatch::start() {
    startedAt_ = g_get_monotonic_time();
    watchedUs_ = 0;
    busyMs_ = 0;
    busyCpuMs_ = 0;
    turns_ = 0;
    slow_ = 0;
    verySlow_ = 0;
    longest_.clear();
    hungriest_ = {};
    resume();
}

void TurnWatch::pause() {
    // A second pause() in a row must not add the same stretch again.
    if (!watching_)
        return;
    watching_ = false;
    watchedUs_ += g_get_monotonic_time() - resumedAt_;
}

void TurnWatch::resume() {
    watching_ = true;
    resumedAt_ = g_get_monotonic_time();
    // The turn under way began before watching did.
    polledAt_ = 0;
}

gboolean TurnWatch::prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    reinterpret_cast<Source*>(source)->watch->turnStarted();
    return FALSE;
}

gboolean TurnWatch::check(GSource* source) {
    reinterpret_cast<Source*>(source)->watch->pollEnded();
    return FALSE;
}

void TurnWatch::turnStarted() {
    if (!watching_)
        return;
    // Zero means that no poll has ended since resume(), so there is no start to measure from. A
    // poll ending at 1000000 us and a prepare at 1020000 us make a turn of 20 ms.
    if (polledAt_ != 0) {
        const gint64 now = g_get_monotonic_time();
        record({static_cast<double>(now - polledAt_) / 1e3, threadCpuMs() - polledCpuMs_,
                static_cast<double>(polledAt_ - startedAt_) / 1e3});
    }
    // Called after the turn's end was taken, so the callback's own time is not added to that turn.
    if (everyTurn_)
        everyTurn_();
}

void TurnWatch::pollEnded() {
    if (!watching_)
        return;
    polledAt_ = g_get_monotonic_time();
    polledCpuMs_ = threadCpuMs();
}

void TurnWatch::record(const Turn& turn) {
    ++turns_;
    busyMs_ += turn.wallMs;
    busyCpuMs_ += turn.cpuMs;
    // The limits are exclusive and overlap: 16.0 ms is not slow, and 60 ms counts in both figures.
    if (turn.wallMs > 16.0)
        ++slow_;
    if (turn.wallMs > 50.0)
        ++verySlow_;
    if (turn.cpuMs > hungriest_.cpuMs)
        hungriest_ = turn;
    if (longest_.size() == kept && turn.wallMs <= longest_.back().wallMs)
        return;
    // Keeps the list in falling order of wall time, with equal turns in order of arrival: 30 put
    // into 40, 30, 20 goes just before the 20. If that makes one too many, the shortest drops off
    // the end.
    const auto place = std::find_if(longest_.begin(), longest_.end(),
                                    [&](const Turn& other) { return other.wallMs < turn.wallMs; });
    longest_.insert(place, turn);
    if (longest_.size() > kept)
        longest_.pop_back();
}

} // namespace halvio::bench
