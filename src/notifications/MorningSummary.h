#pragma once

#include "async/Spawn.h"
#include "async/Task.h"
#include "notifications/MorningFeed.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/Url.h"

#include <chrono>
#include <memory>
#include <optional>
#include <sigc++/signal.h>
#include <string_view>
#include <vector>

namespace halvio {

// The daily summary: the user's settings for it, and one notification a day for the coming seven
// days, built from the business's morning feed. It owns the pending requests named "morning-…".
class MorningSummary : public std::enable_shared_from_this<MorningSummary> {
    struct Token {};

public:
    using Day = MorningDay;
    using Reply = MorningReply;

    static constexpr std::string_view cacheKey = "morning.cache";
    static constexpr std::string_view enabledKey = "morning.enabled";
    static constexpr std::string_view hourKey = "morning.hour";
    static constexpr std::string_view minuteKey = "morning.minute";
    static constexpr int defaultHour = 8;
    static constexpr int defaultMinute = 0;
    static constexpr int daysAhead = 7;
    static constexpr std::chrono::milliseconds debounce{700};
    static constexpr std::chrono::seconds previewDelay{4};
    static constexpr std::string_view genericTitle = "Good morning";
    static constexpr std::string_view genericBody =
        "Open Halvio to see today's appointments, follow-ups and jobs.";

    static MorningSummary& shared();
    MorningSummary(Token, const Platform& platform);

    bool enabled() const { return enabled_; }
    // Persists the setting and refreshes 0.7 s after the last change.
    void setEnabled(bool enabled);
    // Only its hour and minute on the local wall clock count.
    std::chrono::system_clock::time_point time() const { return time_; }
    void setTime(std::chrono::system_clock::time_point time);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool show);
    // The user has denied the program notifications (as of the last refresh).
    bool notificationsOff() const { return notificationsOff_; }

    // Rebuilds every pending morning request from the feed (or its cache).
    async::Task<void> refresh();
    // Removes every pending morning request; the preview and reminders stay.
    async::Task<void> cancelAll();
    // Today's summary as a notification 4 seconds from now.
    async::Task<void> sendPreview();

    // The notification for a day of the feed, or the generic one.
    static NotificationContent content(const Day* entry);
    // The hour and minute to schedule.
    std::pair<int, int> hourMinute() const;

    // Emitted after any of the four settings above changed.
    sigc::signal<void()>& onChange() { return onChange_; }

private:
    static async::Task<void> refreshing(std::shared_ptr<MorningSummary> self);
    static async::Task<void> previewing(std::shared_ptr<MorningSummary> self);
    // The feed's days; an empty list when the key is no longer accepted; nothing without an answer.
    static async::Task<std::optional<std::vector<Day>>> fetch(std::shared_ptr<MorningSummary> self, Url link);
    static async::Task<std::vector<Day>> cachedDays(std::shared_ptr<MorningSummary> self);
    void changed();
    template <typename T> void publish(T& field, T value);

    Platform platform_;
    async::TaskHandle pendingChange_;
    bool enabled_ = true;
    std::chrono::system_clock::time_point time_;
    bool showSettings_ = false;
    bool notificationsOff_ = false;
    sigc::signal<void()> onChange_;
};

} // namespace halvio
