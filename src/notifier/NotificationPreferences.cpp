/*
 * Answers whether the desktop lets an application notify, and launches the desktop's own settings
 * program for it. The permission check turns the application id into a settings path and reads one
 * switch there; with no schema or no key to read, the answer is yes. Opening the settings matches
 * the desktop list against known desktops, then tries the resulting commands in order until one
 * starts.
 */
#include "notifier/NotificationPreferences.h"

#include <algorithm>
#include <gio/gio.h>

namespace halvio::notifier {

namespace {

constexpr const char* gnomeSchema = "org.gnome.desktop.notifications.application";

// Compares whole colon-separated entries, ignoring ASCII case. For "ubuntu:GNOME" the entries are
// [0,6) and [7,12); start then becomes 13, past the size of 12, and the loop ends.
bool names(std::string_view desktops, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= desktops.size()) {
        // The last entry has no colon after it: find gives npos, which min cuts to the list's
        // length.
        const std::size_t end = std::min(desktops.find(':', start), desktops.size());
        const std::string_view entry = desktops.substr(start, end - start);
        if (entry.size() == wanted.size() &&
            g_ascii_strncasecmp(entry.data(), wanted.data(), entry.size()) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string gnomeNotificationSettingsPath(std::string_view applicationId) {
    std::string name;
    for (char c : applicationId) {
        const char lower = g_ascii_tolower(c);
        // Works byte by byte, so "org.Some_App" gives "org-some-app" and a two-byte UTF-8 letter
        // gives two dashes.
        name += (g_ascii_isdigit(lower) || (lower >= 'a' && lower <= 'z') || lower == '-') ? lower : '-';
    }
    return "/org/gnome/desktop/notifications/application/" + name + "/";
}

bool desktopAllowsNotifications(std::string_view applicationId) {
    // Looked up first: GSettings aborts the program for a schema that is not installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return true;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
    if (schema == nullptr)
        return true;
    bool allowed = true;
    // Reading a key that the schema lacks would abort the program as well.
    if (g_settings_schema_has_key(schema, "enable")) {
        const std::string path = gnomeNotificationSettingsPath(applicationId);
        GSettings* settings = g_settings_new_full(schema, nullptr, path.c_str());
        allowed = g_settings_get_boolean(settings, "enable");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return allowed;
}

std::vector<std::vector<std::string>> notificationSettingsCommands(std::string_view currentDesktop) {
    if (names(currentDesktop, "GNOME"))
        return {{"gnome-control-center", "notifications"}};
    if (names(currentDesktop, "KDE"))
        return {{"systemsettings", "kcm_notifications"}, {"systemsettings5", "kcm_notifications"}};
    if (names(currentDesktop, "XFCE"))
        return {{"xfce4-notifyd-config"}};
    return {};
}

bool openNotificationSettings() {
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    for (const auto& command : notificationSettingsCommands(desktop ? desktop : "")) {
        gchar* program = g_find_program_in_path(command.front().c_str());
        if (program == nullptr)
            continue;
        // argv only borrows its strings, so program is freed after the spawn. It holds the path
        // already found, as g_spawn_async does not search PATH without a flag for it.
        std::vector<gchar*> argv = {program};
        for (std::size_t i = 1; i < command.size(); ++i)
            argv.push_back(const_cast<gchar*>(command[i].c_str()));
        argv.push_back(nullptr);
        GError* error = nullptr;
        const bool started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL,
                                           nullptr, nullptr, nullptr, &error);
        g_free(program);
        // Means the process was launched, not that its window appeared; a failed launch moves on
        // to the next command.
        if (started)
            return true;
        g_warning("Could not open the notification settings: %s", error->message);
        g_error_free(error);
    }
    return false;
}

} // namespace halvio::notifier
