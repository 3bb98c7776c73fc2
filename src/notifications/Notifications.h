#pragma once

#include "async/Task.h"
#include "platform/NotificationCenter.h"

#include <memory>
#include <string>
#include <string_view>

namespace halvio {

// What the two schedulers share: the identifiers they own and the removal of their pending
// requests.
namespace Notifications {

inline constexpr std::string_view morningPrefix = "morning-";
inline constexpr std::string_view reminderPrefix = "reminder-";
// Starts with neither prefix, so neither scheduler's clean-up removes it.
inline constexpr std::string_view previewIdentifier = "preview-morning";
inline constexpr std::string_view morningThread = "morning";
inline constexpr std::string_view remindersThread = "reminders";

// Whether requests may be scheduled at all.
inline bool mayNotify(AuthorizationStatus status) {
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Provisional;
}

// Removes every pending request whose identifier starts with `prefix`; delivered notifications
// and other requests stay. The task owns the centre it talks to.
async::Task<void> cancelPending(std::shared_ptr<NotificationCenter> center, std::string prefix);

} // namespace Notifications

} // namespace halvio
