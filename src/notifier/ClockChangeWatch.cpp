/*
 * Runs one callback when the system clock is set or the zone file changes. A realtime timer
 * descriptor reports the first by being cancelled, a file monitor the second, and either works
 * without the other. Both are dispatched by GLib with a raw pointer to this object, so the
 * destructor detaches them before it goes.
 */
#include "notifier/ClockChangeWatch.h"

#include <cerrno>
#include <cstdint>
#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace halvio::notifier {

ClockChangeWatch::ClockChangeWatch(std::function<void()> onChange, const std::filesystem::path& zoneFile)
    : onChange_(std::move(onChange)) {
    timer_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ >= 0 && arm()) {
        timerSource_ = g_unix_fd_add(
            timer_, G_IO_IN,
            +[](int, GIOCondition, gpointer self) -> gboolean {
                return static_cast<ClockChangeWatch*>(self)->timerFired() ? G_SOURCE_CONTINUE
                                                                          : G_SOURCE_REMOVE;
            },
            this);
    } else if (timer_ >= 0) {
        close(timer_);
        timer_ = -1;
    }
    // The file itself, not its target: time zone tools replace the link.
    GFile* file = g_file_new_for_path(zoneFile.c_str());
    zoneMonitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_HARD_LINKS, nullptr, nullptr);
    g_object_unref(file);
    if (zoneMonitor_ != nullptr) {
        g_signal_connect(
            zoneMonitor_, "changed",
            G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
                // Plain CHANGED events are passed over, so a file written in several steps reports
                // once the writes settle.
                if (event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT ||
                    event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_DELETED ||
                    event == G_FILE_MONITOR_EVENT_RENAMED || event == G_FILE_MONITOR_EVENT_MOVED_IN)
                    static_cast<ClockChangeWatch*>(self)->onChange_();
            }),
            this);
    }
}

ClockChangeWatch::~ClockChangeWatch() {
    if (zoneMonitor_ != nullptr) {
        g_signal_handlers_disconnect_by_data(zoneMonitor_, this);
        g_file_monitor_cancel(zoneMonitor_);
        g_object_unref(zoneMonitor_);
    }
    // Zero when the timer was never watched or its source already ended; the source goes before
    // its descriptor is closed.
    if (timerSource_ != 0)
        g_source_remove(timerSource_);
    if (timer_ >= 0)
        close(timer_);
}

bool ClockChangeWatch::arm() {
    // Far off, so that it never expires: only its cancellation by a set clock matters.
    itimerspec far{};
    far.it_value.tv_sec = static_cast<time_t>(INT32_MAX);
    return timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

bool ClockChangeWatch::timerFired() {
    std::uint64_t expirations = 0;
    // Setting the clock makes the read fail with ECANCELED; any other result leaves the source
    // running without a report.
    const bool cancelled = read(timer_, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
    if (!cancelled)
        return true;
    // A cancelled timer stays cancelled until armed again.
    const bool armed = arm();
    // Returning false makes GLib drop the source, so the destructor must not remove that id again.
    if (!armed)
        timerSource_ = 0;
    // Called after arming, so a clock set again during the callback cancels the new timer and is
    // reported too.
    onChange_();
    return armed;
}

} // namespace halvio::notifier
