#pragma once

#include "async/Task.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"

#include <memory>
#include <string_view>

namespace halvio {

// The daily summary scheduler. It owns the pending requests named "morning-…".
class MorningSummary : public std::enable_shared_from_this<MorningSummary> {
    struct Token {};

public:
    static constexpr std::string_view cacheKey = "morning.cache";

    static MorningSummary& shared();
    MorningSummary(Token, const Platform& platform);

    // Removes every pending morning request; the preview and reminders stay.
    async::Task<void> cancelAll();

    Defaults& defaults() const { return *defaults_; }
    NotificationCenter& center() const { return *center_; }

private:
    std::shared_ptr<Defaults> defaults_;
    std::shared_ptr<NotificationCenter> center_;
};

} // namespace halvio
