#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvio::notifier {

// Where GNOME keeps its notification switches for an application: the id lower-cased, every
// character other than a-z, 0-9 and '-' made a '-' (as GNOME Settings names it).
std::string gnomeNotificationSettingsPath(std::string_view applicationId);

// False only when the desktop says notifications are switched off for the application (GNOME's
// per-application "enable" key, where that schema is installed).
bool desktopAllowsNotifications(std::string_view applicationId);

// Commands that open the notification settings of the desktops named by XDG_CURRENT_DESKTOP
// (colon-separated), best first; none for a desktop without such settings.
std::vector<std::vector<std::string>> notificationSettingsCommands(std::string_view currentDesktop);

// Opens the desktop's notification settings; false when this desktop has none to open.
bool openNotificationSettings();

} // namespace halvio::notifier
