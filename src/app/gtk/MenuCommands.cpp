/*
 * Registers the program's commands as application actions, binds their keys and builds the menu
 * that names them. Keys and menu items reach an action only through its string, such as
 * "app.reload", so a command can appear in three places here: the action, the key table and a menu
 * section. Page commands share one handler that looks up the active window when it runs. A
 * subscription to the session enables and disables the commands that need a sign-in, all together.
 */
#include "app/gtk/MenuCommands.h"

#include "app/ServicePages.h"
#include "app/gtk/AboutHalvio.h"
#include "app/gtk/KeyboardShortcuts.h"
#include "app/gtk/ShownPage.h"
#include "app/gtk/WebEngineModule.h"
#include "notifications/MorningSummary.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "web/WebCommands.h"

#include <giomm/menu.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace halvio::app::gtk {

namespace {

// The application holds the action once it is added, so a caller that never enables or disables it
// can drop the returned reference.
Glib::RefPtr<Gio::SimpleAction> addAction(const Glib::RefPtr<Gtk::Application>& application, const char* name,
                                          std::function<void()> activate) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect(
        [activate = std::move(activate)](const Glib::VariantBase&) { activate(); });
    application->add_action(action);
    return action;
}

// GTK puts "app." before the names of the application's actions: "app.reload" reaches the action
// added as "reload". "window.close" is GTK's own window action, so nothing here adds it. Keys in
// one list are alternatives, which is how zooming also works from the keypad.
const std::vector<std::pair<std::string, std::vector<Glib::ustring>>> accelerators = {
    {"app.reload", {"<Primary>r"}},
    {"app.talk", {"<Primary>k"}},
    {"app.help", {"F1"}},
    {"app.shortcuts", {"<Primary>question"}},
    {"app.quit", {"<Primary>q"}},
    {"window.close", {"<Primary>w"}},
    {"app.find", {"<Primary>f"}},
    {"app.zoom-in", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
    {"app.zoom-out", {"<Primary>minus", "<Primary>KP_Subtract"}},
    {"app.zoom-reset", {"<Primary>0", "<Primary>KP_0"}},
    {"app.print", {"<Primary>p"}},
    {"app.save", {"<Primary>s"}},
    {"app.fullscreen", {"F11"}},
};

// Goes by the window's present state, not a remembered one, so it stays right when the desktop has
// changed it.
void toggleFullscreen(Gtk::Window* window) {
    if (window == nullptr)
        return;
    if (window->is_fullscreen())
        window->unfullscreen();
    else
        window->fullscreen();
}

} // namespace

MenuCommands::MenuCommands(const Glib::RefPtr<Gtk::Application>& application, const Platform& platform)
    : platform_(platform) {
    // Neither this command nor sign-out opens a window here: RootView puts up the settings and the
    // question from the state of MorningSummary and Session.
    morningSettings_ =
        addAction(application, "morning-settings", [] { MorningSummary::shared().setShowSettings(true); });
    signOut_ = addAction(application, "sign-out", [] { Session::shared().askSignOut(); });
    // The view is held weakly: once it is gone, lock() gives null and the command does nothing.
    reload_ = addAction(application, "reload", [] {
        if (auto view = web::WebCommands::shared().webView.lock())
            view->reload();
    });
    talk_ = addAction(application, "talk", [] { web::WebCommands::shared().action("talk"); });
    addAction(application, "help", [this] { platform_.workspace->open(servicePage("/support")); });
    addAction(application, "privacy", [this] { platform_.workspace->open(servicePage("/privacy")); });
    // A raw pointer, because the application owns the action and the action its handler: a counted
    // reference in there would close a cycle and keep the application alive.
    addAction(application, "shortcuts",
              [app = application.get()] { KeyboardShortcuts::present(app->get_active_window()); });
    addAction(application, "about",
              [app = application.get()] { AboutHalvio::present(app->get_active_window()); });
    // These act on the page in the active window, the main one's or a viewer's. With the engine
    // not loaded, no window shows a page.
    using Command = web::gtk::WebScreens::PageCommand;
    // Makes the handler for one command. The inner lambda looks up the window at each activation,
    // so one action serves whichever window is active then.
    const auto onPage = [app = application.get()](Command command) {
        return [app, command] {
            const auto shown = ShownPage::in(*app);
            if (auto* engine = WebEngineModule::ifLoaded(); engine != nullptr && shown.window != nullptr)
                engine->perform(command, *shown.window, shown.mainScreen);
        };
    };
    find_ = addAction(application, "find", onPage(Command::Find));
    zoomIn_ = addAction(application, "zoom-in", onPage(Command::ZoomIn));
    zoomOut_ = addAction(application, "zoom-out", onPage(Command::ZoomOut));
    zoomReset_ = addAction(application, "zoom-reset", onPage(Command::ZoomReset));
    print_ = addAction(application, "print", onPage(Command::Print));
    // Not kept in a member, so followSession never disables it; without a loaded engine or an
    // active window it does nothing.
    addAction(application, "save", onPage(Command::Save));
    addAction(application, "fullscreen",
              [app = application.get()] { toggleFullscreen(app->get_active_window()); });
    // Closing the windows first runs their close handlers, where MainWindow saves its state. A
    // handler may refuse the close, as those set by onDismiss do, so quit() follows regardless.
    // The ending signals in HalvioApplication activate this action by name.
    addAction(application, "quit", [app = application.get()] {
        for (auto* window : app->get_windows())
            window->close();
        app->quit();
    });
    for (const auto& [action, keys] : accelerators)
        application->set_accels_for_action(action, keys);

    // Reads primaryMenu_ when called, not when made, so the menu has to exist only by the first
    // call below.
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
    // Zoom as one row of buttons, as GNOME programs show it.
    auto zoom = Gio::Menu::create();
    for (const auto& [label, action, icon] :
         {std::tuple{"Zoom Out", "app.zoom-out", "zoom-out-symbolic"},
          std::tuple{"Reset Zoom", "app.zoom-reset", "zoom-original-symbolic"},
          std::tuple{"Zoom In", "app.zoom-in", "zoom-in-symbolic"}}) {
        auto item = Gio::MenuItem::create(label, action);
        item->set_attribute_value("verb-icon", Glib::Variant<Glib::ustring>::create(icon));
        zoom->append_item(item);
    }
    // wrap takes over the reference the new item comes with. A menu copies an item's attributes as
    // it is appended, so the hint here and the icons above are set before that.
    auto zoomRow = Glib::wrap(g_menu_item_new_section(nullptr, G_MENU_MODEL(zoom->gobj())));
    zoomRow->set_attribute_value("display-hint", Glib::Variant<Glib::ustring>::create("horizontal-buttons"));
    primaryMenu_->append_item(zoomRow);
    section({{"Find\u2026", "app.find"}, {"Print\u2026", "app.print"}});
    section({{"Keyboard Shortcuts", "app.shortcuts"}, {"About Halvio", "app.about"}});
    section({{"Quit", "app.quit"}});

    // The signal reports only later changes, so the present state is applied once by hand. That
    // comes last because followSession uses the actions stored above.
    sessionChanged_ = Session::shared().onChange().connect([this] { followSession(); });
    followSession();
}

// The session is shared and may report changes after this object is gone, and the handler captures
// `this`.
MenuCommands::~MenuCommands() {
    sessionChanged_.disconnect();
}

// Signed in means that the session has an address. Disabling an action greys out its menu item and
// stops its key as well.
void MenuCommands::followSession() {
    const bool signedIn = Session::shared().appURL().has_value();
    for (const auto& action :
         {morningSettings_, signOut_, reload_, talk_, find_, zoomIn_, zoomOut_, zoomReset_, print_})
        action->set_enabled(signedIn);
}

} // namespace halvio::app::gtk
