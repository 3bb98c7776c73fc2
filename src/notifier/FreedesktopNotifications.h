#pragma once

#include "notifier/NotificationSender.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace halvio::notifier {

// Sends through the desktop's notification service (org.freedesktop.Notifications) and reports a
// click on one of the notifications it sent.
class FreedesktopNotifications final : public NotificationSender {
public:
    // `onClick` receives the desktop's activation token for the click, or an empty one.
    FreedesktopNotifications(GDBusConnection* bus, std::function<void(std::string)> onClick);
    ~FreedesktopNotifications() override;
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    async::Task<bool> send(NotificationContent content) override;

private:
    void remember(std::uint32_t id);
    bool isOurs(std::uint32_t id) const;
    void forget(std::uint32_t id);
    static void onServiceSignal(GDBusConnection* bus, const char* sender, const char* path,
                                const char* interface, const char* name, GVariant* parameters, void* self);
    void onSignal(const char* name, GVariant* parameters);

    GDBusConnection* bus_;
    unsigned subscription_ = 0;
    std::function<void(std::string)> onClick_;
    // Notifications still on screen that may be clicked; bounded, as a service may never say
    // that one was closed.
    std::deque<std::uint32_t> shown_;
    std::map<std::uint32_t, std::string> tokens_;
};

} // namespace halvio::notifier
