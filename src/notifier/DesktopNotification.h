#pragma once

#include "platform/NotificationRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio::notifier {

// One call of org.freedesktop.Notifications.Notify, with the hints we send.
struct DesktopNotification {
    std::string appName;
    std::string summary;
    std::string body;
    // Pairs of action key and label; "default" is a click on the notification.
    std::vector<std::string> actions;
    std::string desktopEntry;
    // The program's icon, by its name in the icon theme (the application id).
    std::string appIcon;
    std::optional<std::string> soundName;
    bool suppressSound = false;
    // "x-halvio." and the thread identifier (letters, digits and hyphens); empty: no category hint.
    std::string category;

    friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

// The notification service has no subtitle: it becomes the body's first line, in bold where the
// service reads markup (`bodyMarkup`, its "body-markup" capability), whose text is then escaped.
// Texts are made valid UTF-8, as D-Bus requires.
DesktopNotification desktopNotificationFor(const NotificationContent& content, bool bodyMarkup,
                                           std::string_view applicationId);

} // namespace halvio::notifier
