#pragma once

#include "async/Task.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"

#include <memory>
#include <string_view>

namespace halvio {

// The timed reminder scheduler. It owns the pending requests named "reminder-…".
class Reminders : public std::enable_shared_from_this<Reminders> {
    struct Token {};

public:
    static constexpr std::string_view cacheKey = "reminders.cache";

    static Reminders& shared();
    Reminders(Token, const Platform& platform);

    // Removes every pending reminder request; morning requests and the preview stay.
    async::Task<void> cancelAll();

    Defaults& defaults() const { return *defaults_; }
    NotificationCenter& center() const { return *center_; }

private:
    std::shared_ptr<Defaults> defaults_;
    std::shared_ptr<NotificationCenter> center_;
};

} // namespace halvio
