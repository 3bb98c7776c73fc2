/*
 * Registers the program's actions on the application, then builds a menu bar and shortcuts that
 * refer to them by name. The actions that need a business are kept as members, so that
 * followSession() can switch them on and off whenever the session changes.
 */
#include "app/gtk/MenuCommands.h"

#include "notifications/MorningSummary.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "web/WebCommands.h"

#include <giomm/menu.h>

namespace halvio::app::gtk {

namespace {

// The application keeps the action under `name`, and menus and shortcuts reach it with the prefix
// "app.", so "reload" here is "app.reload" there. The two spellings have to be changed together.
Glib::RefPtr<Gio::SimpleAction> addAction(const Glib::RefPtr<Gtk::Application>& application, const char* name,
                                          std::function<void()> activate) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect(
        [activate = std::move(activate)](const Glib::VariantBase&) { activate(); });
    application->add_action(action);
    return action;
}

// `path` brings its own leading slash, as in "/support".
std::string servicePage(std::string_view path) {
    return "https://" + std::string(build::serviceDomain) + std::string(path);
}

} // namespace

MenuCommands::MenuCommands(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform)
    : platform_(platform) {
    morningSettings_ =
        addAction(application, "morning-settings", [] { MorningSummary::shared().setShowSettings(true); });
    signOut_ = addAction(application, "sign-out", [] { Session::shared().askSignOut(); });
    reload_ = addAction(application, "reload", [] {
        // The view is held weakly, so without a living web view the command does nothing.
        if (auto view = web::WebCommands::shared().webView.lock())
            view->reload();
    });
    talk_ = addAction(application, "talk", [] { web::WebCommands::shared().action("talk"); });
    addAction(application, "help", [this] { platform_.workspace->open(servicePage("/support")); });
    addAction(application, "privacy", [this] { platform_.workspace->open(servicePage("/privacy")); });
    // A plain pointer, because the application owns this action: a counted reference in its
    // handler would keep the application alive through itself.
    addAction(application, "quit", [app = application.get()] {
        // quit() sends no close requests, so the windows are closed first and their handlers run,
        // such as the main window's saving of its size.
        for (auto* window : app->get_windows())
            window->close();
        app->quit();
    });
    application->set_accel_for_action("app.reload", "<Primary>r");
    application->set_accel_for_action("app.talk", "<Primary>k");
    application->set_accel_for_action("app.quit", "<Primary>q");

    auto bar = Gio::Menu::create();
    auto program = Gio::Menu::create();
    auto settings = Gio::Menu::create();
    settings->append("Morning Summary & Reminders\u2026", "app.morning-settings");
    program->append_section(settings);
    auto account = Gio::Menu::create();
    account->append("Sign Out\u2026", "app.sign-out");
    program->append_section(account);
    auto quit = Gio::Menu::create();
    quit->append("Quit", "app.quit");
    program->append_section(quit);
    bar->append_submenu("Halvio", program);

    auto view = Gio::Menu::create();
    view->append("Reload", "app.reload");
    view->append("Talk to Zephy", "app.talk");
    bar->append_submenu("View", view);

    auto help = Gio::Menu::create();
    help->append("Halvio Help", "app.help");
    help->append("Privacy Policy", "app.privacy");
    bar->append_submenu("Help", help);
    application->set_menubar(bar);

    sessionChanged_ = Session::shared().onChange().connect([this] { followSession(); });
    // The signal reports only later changes, so the state at start is applied by hand.
    followSession();
}

MenuCommands::~MenuCommands() {
    sessionChanged_.disconnect();
}

void MenuCommands::followSession() {
    // Having an app address is what counts as signed in. A disabled action greys its menu item and
    // silences its shortcut too.
    const bool signedIn = Session::shared().appURL().has_value();
    for (const auto& action : {morningSettings_, signOut_, reload_, talk_})
        action->set_enabled(signedIn);
}

} // namespace halvio::app::gtk
