// The program starting signed out on a desktop where it ran before: the sign-in screen with the
// e-mail input ready for typing, in a window of the size it had when it last closed.

#include "app/gtk/DesktopPlatform.h"
#include "app/gtk/HalvioApplication.h"
#include "notifier/AgentAutostart.h"
#include "notifier/AgentPath.h"
#include "platform/linux/KeyFileDefaults.h"
#include "signin/gtk/InputField.h"
#include "signin/gtk/SignInView.h"
#include "support/WebTesting.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace halvio;
using namespace halvio::testing;

namespace {

TEST(ApplicationStart, SignedOutItShowsTheSignInScreenInTheWindowItLeftLastTime) {
    g_set_prgname("halvio");
    // An unlocked keyring without a stored sign-in.
    FILE* daemon = popen("gnome-keyring-daemon --unlock --components=secrets >/dev/null", "w");
    ASSERT_NE(daemon, nullptr);
    std::fputs("test", daemon);
    ASSERT_EQ(pclose(daemon), 0);
    {
        KeyFileDefaults settings;
        settings.setInteger("window.width", 1100);
        settings.setInteger("window.height", 700);
        settings.setBoolean("window.maximized", false);
    }

    auto application = app::gtk::HalvioApplication::create(&app::gtk::makeDesktopPlatform);
    ASSERT_TRUE(application->register_application());
    application->activate();
    ASSERT_TRUE(
        waitFor([&] { return application->window() != nullptr && application->window()->is_active(); }));
    auto& window = *application->window();
    ASSERT_NE(dynamic_cast<signin::gtk::SignInView*>(window.root().screen()), nullptr);
    // Never signed in here: nothing starts at this user's login.
    EXPECT_FALSE(
        std::filesystem::exists(notifier::AgentAutostart::forThisUser(notifier::agentPath()).path()));
    int width = 0, height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(width, 1100);
    EXPECT_EQ(height, 700);

    // What the user types goes into the e-mail input.
    ASSERT_TRUE(waitFor([&] {
        for (Gtk::Widget* focus = window.get_focus(); focus != nullptr; focus = focus->get_parent()) {
            if (auto* field = dynamic_cast<signin::gtk::InputField*>(focus))
                return std::string(field->label().get_text()) == "Your email";
        }
        return false;
    }));

    // Closed maximised, it keeps that for the next start.
    window.maximize();
    ASSERT_TRUE(waitFor([&] { return window.is_maximized(); }));
    window.close();
    waitFor([] { return false; }, std::chrono::milliseconds{200});
    KeyFileDefaults settings;
    EXPECT_EQ(settings.boolean("window.maximized"), true);
    EXPECT_EQ(settings.integer("window.width"), 1100);
}

} // namespace
