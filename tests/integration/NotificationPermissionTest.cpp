/*
 * Checks when the desktop's center reports notifications as permitted, and which program opens
 * their settings. The permission tests write GNOME's per-application key or hide its schema, then
 * run the center's coroutines on a GLib main context turned by hand and compare the answers.
 * Environment variables set here stay set for the rest of the process, and GLib keeps its default
 * schema source once built, so the test without schemas needs a process in which nothing has
 * loaded them yet.
 */
#include "async/Spawn.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotificationPreferences.h"
#include "platform/BuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"

#include <cstdlib>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

namespace halvio::notifier {
namespace {

using namespace std::chrono_literals;

constexpr const char* gnomeSchema = "org.gnome.desktop.notifications.application";

std::string scratchFolder(const char* name) {
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(data != nullptr && *data != '\0') << "run through tests/support/with-private-session.sh";
    std::string folder = std::string(data ? data : "/tmp") + "/" + name + "-XXXXXX";
    EXPECT_NE(g_mkdtemp(folder.data()), nullptr);
    return folder;
}

template <typename T> async::Task<void> into(async::Task<T> task, std::optional<T>* result) {
    *result = co_await std::move(task);
}

template <typename T> T run(GlibMainQueue& queue, async::Task<T> task) {
    std::optional<T> result;
    async::spawn(queue, into(std::move(task), &result));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The iteration does not block, so the deadline is checked even when no event comes; the 1 ms
    // sleep happens only when nothing was dispatched.
    while (!result && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(queue.context(), FALSE))
            g_usleep(1000);
    EXPECT_TRUE(result) << "no answer";
    return result.value_or(T{});
}

// What GNOME Settings writes when the user switches an application's notifications.
void setGnomeSwitch(std::string_view applicationId, bool enabled) {
    // Looked up first because g_settings_new_with_path would abort the whole process if the schema
    // were not installed.
    GSettingsSchema* schema =
        g_settings_schema_source_lookup(g_settings_schema_source_get_default(), gnomeSchema, TRUE);
    ASSERT_NE(schema, nullptr);
    GSettings* settings =
        g_settings_new_full(schema, nullptr, gnomeNotificationSettingsPath(applicationId).c_str());
    g_settings_set_boolean(settings, "enable", enabled);
    // GSettings writes are asynchronous; this waits until they are complete, before a center reads
    // the key.
    g_settings_sync();
    g_object_unref(settings);
    g_settings_schema_unref(schema);
}

TEST(NotificationPermission, GnomesPerApplicationSwitchDeniesOnlyThisApplication) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, gnomeSchema, TRUE) : nullptr;
    ASSERT_NE(schema, nullptr) << "needs the Debian package gsettings-desktop-schemas";
    g_settings_schema_unref(schema);

    GlibMainQueue queue;
    SystemClock clock;
    DesktopNotificationCenter center(queue, clock, scratchFolder("permission") + "/notifications.db", "");
    EXPECT_EQ(run(queue, center.authorizationStatus()), AuthorizationStatus::Authorized);

    setGnomeSwitch(build::applicationId, false);
    // The other application gets the opposite value each time, so a center that read the wrong
    // path, or one switch for all, would give the wrong answer here.
    setGnomeSwitch("org.example.Other", true);
    EXPECT_EQ(run(queue, center.authorizationStatus()), AuthorizationStatus::Denied);
    EXPECT_FALSE(run(queue, center.requestAuthorization())) << "no prompt can change it";
    EXPECT_EQ(run(queue, center.authorizationStatus()), AuthorizationStatus::Denied);

    setGnomeSwitch("org.example.Other", false);
    setGnomeSwitch(build::applicationId, true);
    EXPECT_EQ(run(queue, center.authorizationStatus()), AuthorizationStatus::Authorized);
    EXPECT_TRUE(run(queue, center.requestAuthorization()));
}

TEST(NotificationPermission, WithoutGnomesSchemaNotificationsAreAuthorised) {
    // A desktop without GNOME's schemas: GSettings finds none of them.
    const std::string empty = scratchFolder("no-schemas");
    // Must come before the first call for the default schema source, which reads these variables
    // once and keeps the result for the process.
    g_setenv("XDG_DATA_DIRS", empty.c_str(), TRUE);
    g_unsetenv("GSETTINGS_SCHEMA_DIR");
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source != nullptr) {
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
        if (schema != nullptr) {
            g_settings_schema_unref(schema);
            GTEST_SKIP()
                << "the schemas were loaded before this test; run it in a process of its own (ctest does)";
        }
    }

    GlibMainQueue queue;
    SystemClock clock;
    DesktopNotificationCenter center(queue, clock, scratchFolder("permission") + "/notifications.db", "");
    EXPECT_EQ(run(queue, center.authorizationStatus()), AuthorizationStatus::Authorized);
    EXPECT_TRUE(run(queue, center.requestAuthorization()));
}

TEST(NotificationPermission, OpenSettingsStartsTheDesktopsNotificationSettings) {
    const std::string bin = scratchFolder("bin");
    const std::string record = bin + "/started-with";
    // The script writes its arguments to the record file; echo ends them with a newline, hence the
    // line ends in the table of cases.
    const std::string script = "#!/bin/sh\necho \"$@\" > '" + record + "'\n";
    for (const char* program : {"gnome-control-center", "systemsettings"}) {
        const std::string path = bin + "/" + program;
        ASSERT_TRUE(g_file_set_contents(path.c_str(), script.c_str(), -1, nullptr));
        ASSERT_EQ(g_chmod(path.c_str(), 0755), 0);
    }
    // Replaces PATH instead of extending it, so that only the two scripts can be found by name and
    // a real settings program on the machine cannot change the XFCE result.
    g_setenv("PATH", bin.c_str(), TRUE);

    struct Case {
        const char* desktop;
        bool opened;
        const char* arguments;
    };
    const std::vector<Case> cases = {
        {"GNOME", true, "notifications\n"},
        {"KDE", true, "kcm_notifications\n"},
        {"XFCE", false, ""}, // its settings program is not installed here
        {"sway", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        // Otherwise the KDE case could read the arguments left by the GNOME case before it.
        g_remove(record.c_str());
        g_setenv("XDG_CURRENT_DESKTOP", c.desktop, TRUE);
        EXPECT_EQ(openNotificationSettings(), c.opened);
        std::string arguments;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // The program runs in its own time, so the file may be missing or, between the shell's
        // redirection and echo, still empty; both mean another try. Cases that open nothing skip
        // the loop and compare an empty string.
        while (c.opened && arguments.empty() && std::chrono::steady_clock::now() < deadline) {
            gchar* text = nullptr;
            if (g_file_get_contents(record.c_str(), &text, nullptr, nullptr))
                arguments = text;
            g_free(text);
            g_usleep(10000);
        }
        EXPECT_EQ(arguments, c.arguments);
    }
}

} // namespace
} // namespace halvio::notifier
