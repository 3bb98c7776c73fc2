#include "app/gtk/MenuCommands.h"

#include "app/ServicePages.h"
#include "app/gtk/AboutHalvio.h"
#include "app/gtk/KeyboardShortcuts.h"
#include "notifications/MorningSummary.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "web/WebCommands.h"

#include <giomm/menu.h>
#include <string>
#include <utility>
#include <vector>

namespace halvio::app::gtk {

namespace {

Glib::RefPtr<Gio::SimpleAction> addAction(const Glib::RefPtr<Gtk::Application>& application, const char* name,
                                          std::function<void()> activate) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect(
        [activate = std::move(activate)](const Glib::VariantBase&) { activate(); });
    application->add_action(action);
    return action;
}

const std::vector<std::pair<std::string, std::vector<Glib::ustring>>> accelerators = {
    {"app.reload", {"<Primary>r"}},           {"app.talk", {"<Primary>k"}}, {"app.help", {"F1"}},
    {"app.shortcuts", {"<Primary>question"}}, {"app.quit", {"<Primary>q"}}, {"window.close", {"<Primary>w"}},
};

} // namespace

MenuCommands::MenuCommands(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform)
    : platform_(platform) {
    morningSettings_ =
        addAction(application, "morning-settings", [] { MorningSummary::shared().setShowSettings(true); });
    signOut_ = addAction(application, "sign-out", [] { Session::shared().askSignOut(); });
    reload_ = addAction(application, "reload", [] {
        if (auto view = web::WebCommands::shared().webView.lock())
            view->reload();
    });
    talk_ = addAction(application, "talk", [] { web::WebCommands::shared().action("talk"); });
    addAction(application, "help", [this] { platform_.workspace->open(servicePage("/support")); });
    addAction(application, "privacy", [this] { platform_.workspace->open(servicePage("/privacy")); });
    addAction(application, "shortcuts",
              [app = application.get()] { KeyboardShortcuts::present(app->get_active_window()); });
    addAction(application, "about",
              [app = application.get()] { AboutHalvio::present(app->get_active_window()); });
    addAction(application, "quit", [app = application.get()] {
        for (auto* window : app->get_windows())
            window->close();
        app->quit();
    });
    for (const auto& [action, keys] : accelerators)
        application->set_accels_for_action(action, keys);

    auto section = [this](std::initializer_list<std::pair<const char*, const char*>> items) {
        auto part = Gio::Menu::create();
        for (const auto& [label, action] : items)
            part->append(label, action);
        primaryMenu_->append_section(part);
    };
    primaryMenu_ = Gio::Menu::create();
    section({{"Morning Summary & Reminders\u2026", "app.morning-settings"}});
    section({{"Sign Out\u2026", "app.sign-out"}});
    section({{"Reload", "app.reload"}, {"Talk to Zephy", "app.talk"}});
    section({{"Halvio Help", "app.help"}, {"Privacy Policy", "app.privacy"}});
    section({{"Keyboard Shortcuts", "app.shortcuts"}, {"About Halvio", "app.about"}});
    section({{"Quit", "app.quit"}});

    sessionChanged_ = Session::shared().onChange().connect([this] { followSession(); });
    followSession();
}

MenuCommands::~MenuCommands() {
    sessionChanged_.disconnect();
}

void MenuCommands::followSession() {
    const bool signedIn = Session::shared().appURL().has_value();
    for (const auto& action : {morningSettings_, signOut_, reload_, talk_})
        action->set_enabled(signedIn);
}

} // namespace halvio::app::gtk
