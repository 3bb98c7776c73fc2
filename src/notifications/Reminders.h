#pragma once

#include "async/Spawn.h"
#include "async/Task.h"
#include "notifications/ReminderFeed.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/Url.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace halvio {

// Timed reminders: anything in the business with a time pops up then, also while the program is
// closed. Each refresh schedules what is coming and drops requests the feed no longer names. It
// owns the pending requests named "reminder-…".
class Reminders : public std::enable_shared_from_this<Reminders> {
    struct Token {};

public:
    using Item = ReminderItem;
    using Reply = ReminderReply;

    static constexpr std::string_view cacheKey = "reminders.cache";
    static constexpr std::size_t cap = 50;
    static constexpr std::chrono::seconds lead{5};
    static constexpr std::chrono::milliseconds debounce{1500};

    static Reminders& shared();
    Reminders(Token, const Platform& platform);

    // Brings the pending reminder requests in line with the feed (or its cache).
    async::Task<void> refresh();
    // Refreshes 1.5 s after the last call.
    void changed();
    // Removes every pending reminder request; morning requests and the preview stay.
    async::Task<void> cancelAll();

    // "reminder-<id>@<at>": a moved item gets a new identifier, an unchanged one keeps its own.
    static std::string identifierFor(const Item& item);

    bool busy() const { return busy_; }
    bool again() const { return again_; }

private:
    static async::Task<void> refreshing(std::shared_ptr<Reminders> self);
    static async::Task<void> schedule(std::shared_ptr<Reminders> self, Reply reply);
    // The feed's reply; an empty one when the key is no longer accepted; nothing without an answer.
    static async::Task<std::optional<Reply>> fetch(std::shared_ptr<Reminders> self, Url link);
    static async::Task<std::optional<Reply>> cached(std::shared_ptr<Reminders> self);

    Platform platform_;
    async::TaskHandle pendingChange_;
    // A scheduling pass is running; a refresh that reaches it meanwhile asks for one more.
    bool busy_ = false;
    bool again_ = false;
};

} // namespace halvio
