#include "notifier/DesktopNotification.h"

#include <glib.h>

namespace halvio::notifier {

namespace {

// The program's name as the notification service shows it beside the notification.
constexpr const char* applicationName = "Halvio";
// The freedesktop sound theme's name for an incoming message.
constexpr const char* soundName = "message-new-instant";

std::string validText(std::string_view text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

// Body markup is a small subset of XML: only these three characters have meaning in text.
std::string escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// A vendor category of desktop notifications ("x-vendor.class"): the thread becomes
// its class, in the few characters every notification server takes there.
std::string categoryFor(const std::string& thread) {
    if (thread.empty())
        return {};
    std::string category = "x-halvio.";
    for (const char c : thread) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        category += plain ? c : '-';
    }
    return category;
}

} // namespace

DesktopNotification desktopNotificationFor(const NotificationContent& content, bool bodyMarkup,
                                           std::string_view applicationId) {
    DesktopNotification notification;
    notification.appName = applicationName;
    notification.summary = validText(content.title);
    const std::string subtitle = validText(content.subtitle);
    const std::string body = validText(content.body);
    if (bodyMarkup) {
        // Appended piece by piece: g++ 12 at -O3 takes a literal joined to a temporary string for
        // overlapping copies (a false -Wrestrict).
        if (!subtitle.empty()) {
            notification.body = "<b>";
            notification.body += escaped(subtitle);
            notification.body += "</b>";
            if (!body.empty())
                notification.body += "\n";
        }
        notification.body += escaped(body);
    } else {
        notification.body = subtitle.empty() ? body : body.empty() ? subtitle : subtitle + "\n" + body;
    }
    notification.actions = {"default", "Open"};
    notification.desktopEntry = validText(applicationId);
    if (content.sound)
        notification.soundName = soundName;
    else
        notification.suppressSound = true;
    notification.appIcon = notification.desktopEntry;
    notification.category = categoryFor(content.threadIdentifier);
    return notification;
}

} // namespace halvio::notifier
