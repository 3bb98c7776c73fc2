// The program itself on a private desktop: its one window, root view, menus and questions, with
// the real keyring, settings file and web engine, and a real second launch of the built program
// handing over an address.

#include "app/gtk/DesktopPlatform.h"
#include "app/gtk/HalvioApplication.h"
#include "notifications/MorningSummary.h"
#include "notifications/gtk/MorningSettingsView.h"
#include "notifier/AgentAutostart.h"
#include "notifier/AgentPath.h"
#include "platform/ActivityAnnouncer.h"
#include "platform/BuildSettings.h"
#include "platform/linux/LibsecretStore.h"
#include "platform/linux/PrivateFolders.h"
#include "session/Session.h"
#include "signin/gtk/SignInView.h"
#include "support/Files.h"
#include "support/WebTesting.h"
#include "web/WebCommands.h"
#include "web/gtk/WebAppScreen.h"

#include <adwaita.h>
#include <cstdio>
#include <filesystem>
#include <gio/gio.h>
#include <giomm/settings.h>
#include <glibmm/regex.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>
#include <gtkmm/init.h>
#include <gtkmm/popover.h>
#include <set>
#include <sys/stat.h>

using namespace halvio;
using namespace halvio::testing;

namespace {

// Three businesses to switch between. `acme` is in the keyring before the program starts; `beta`
// and `gamma` arrive later as opened links. The tests compare the whole text with the address of
// the shown screen.
const std::string acme = "https://acme.halvio.localhost/?key=abcdefghijklmnopqrstuvwx";
const std::string beta = "https://beta.halvio.localhost/?key=zyxwvutsrqponmlkjihgfedc";
const std::string gamma = "https://gamma.halvio.localhost/?key=gammagammagammagammagamm";

// A keyring daemon of the session's own, unlocked, holding `link` as the stored sign-in.
void startKeyringWith(const std::string& link) {
    // With --unlock the daemon reads the keyring's password from its standard input, hence a pipe
    // opened for writing.
    FILE* daemon = popen("gnome-keyring-daemon --unlock --components=secrets >/dev/null", "w");
    ASSERT_NE(daemon, nullptr);
    std::fputs("test", daemon);
    // Closing the pipe ends the password and waits for the command to return, so the store below
    // is not used before that.
    ASSERT_EQ(pclose(daemon), 0);
    LibsecretStore store;
    ASSERT_TRUE(store.add(build::keychainService, Session::credentialAccount, "Halvio sign-in", link));
}

// The agent's autostart entry in this session's own configuration folder.
std::filesystem::path autostartEntry() {
    // Gives the path whether or not the file exists: the tests expect the entry while signed in
    // and its absence after signing out.
    return notifier::AgentAutostart::forThisUser(notifier::agentPath()).path();
}

// Launches the built program again, as the desktop does for a link the user opens, and waits
// for it to hand over and end; meanwhile this program (the first instance) answers it.
void runAndWait(const char* const* argv) {
    // `argv` must end with a null pointer. The wait is asynchronous because a blocking one would
    // stop the main loop of this process, which has to answer the second launch before that one
    // can end.
    GError* error = nullptr;
    GSubprocess* second = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error);
    ASSERT_NE(second, nullptr) << error->message;
    bool ended = false;
    g_subprocess_wait_async(
        second, nullptr, +[](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
        &ended);
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // An exit status means something only after a normal exit, so that is asked first; a launch
    // killed by a signal fails here too.
    EXPECT_TRUE(g_subprocess_get_if_exited(second) && g_subprocess_get_exit_status(second) == 0) << argv[0];
    g_object_unref(second);
}

// An empty `argument` puts the closing null pointer one place earlier, so the program starts with
// no address at all.
void launchAgain(const std::string& argument) {
    const char* argv[] = {HALVIO_PROGRAM_PATH, argument.empty() ? nullptr : argument.c_str(), nullptr};
    runAndWait(argv);
}

// Types keys into the focused window as the user would.
void press(const char* keys) {
    // The keys go to whichever window has the focus, so callers first wait for theirs to be
    // active. The command returns once the keys are sent, not once they are handled; what they
    // cause has to be waited for.
    const std::string command = std::string("xdotool key --clearmodifiers ") + keys;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Stands in for the page behind the command bridge.
struct RecordingPage final : web::ScriptTarget {
    // Counts and keeps what the bridge asks for and runs nothing.
    void evaluate(const std::string& script) override { scripts.push_back(script); }
    void reload() override { ++reloads; }
    std::vector<std::string> scripts;
    int reloads = 0;
};

// Escaping with no characters exempted turns ":", "/", "?" and "=" into percent codes, so the link
// stays one parameter: it starts "https%3A%2F%2F" and its own "?key=" becomes "%3Fkey%3D".
std::string handOff(const std::string& link) {
    gchar* escaped = g_uri_escape_string(link.c_str(), nullptr, FALSE);
    std::string address = std::string("halvio://signin?link=") + escaped;
    g_free(escaped);
    return address;
}

// All tests share one running program, its session, keyring and window, so each finds what the one
// before left behind. That is why most begin with `showBusiness`; the first test instead looks at
// the state right after the start.
class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_set_prgname("halvio");
        // Has to come before activation: the first test expects the program to find this sign-in
        // while starting.
        startKeyringWith(acme);
        application = app::gtk::HalvioApplication::create(&app::gtk::makeDesktopPlatform);
        // Registering makes this process the primary instance on the session bus, the one that
        // later launches hand their address to.
        ASSERT_TRUE(application->register_application());
        application->activate();
        // Having a window is not enough, since simulated keys reach it only once it has the focus.
        ASSERT_TRUE(
            waitFor([] { return application->window() != nullptr && application->window()->is_active(); }));
    }
    static void TearDownTestSuite() {
        if (application->window() != nullptr)
            application->window()->close();
        // A condition that never holds makes this a plain 200 ms run of the loop, in which the
        // closing can finish before the program object is dropped. The same idiom is used below
        // wherever time must pass.
        waitFor([] { return false; }, std::chrono::milliseconds{200});
        application.reset();
    }

    // Needs an existing window, which `SetUpTestSuite` waits for.
    app::gtk::MainWindow& window() { return *application->window(); }
    app::gtk::RootView& root() { return window().root(); }
    bool menuShown() {
        auto* popover = window().menuButton().get_popover();
        return popover != nullptr && popover->get_visible();
    }
    // Null while another kind of screen is shown. Ask again after a switch or sign-out instead of
    // keeping the pointer.
    template <typename Screen> Screen* screenAs() { return dynamic_cast<Screen*>(root().screen()); }
    // A name the program does not know counts as disabled, just like a known action that is
    // switched off.
    bool enabled(const char* action) {
        auto found = application->lookup_action(action);
        return found && found->get_enabled();
    }
    // Takes the bare name, "sign-out", while menus and key bindings use it with its group,
    // "app.sign-out".
    void activate(const char* action) { application->activate_action(action); }
    // Signs in to `link` unless the window already shows it.
    void showBusiness(const std::string& link) {
        // A fatal assertion in here leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        auto& session = Session::shared();
        if (!session.appURL() || session.appURL()->text() != link) {
            ASSERT_TRUE(session.signIn(link));
        }
        // The session changes before the window does, so the screen is waited for even when the
        // session already held `link`.
        ASSERT_TRUE(waitFor([&] {
            auto* screen = screenAs<web::gtk::WebAppScreen>();
            return screen != nullptr && screen->state().url().text() == link;
        }));
    }

    // Static because the suite's setup and teardown are, and because it outlives each single test.
    static inline Glib::RefPtr<app::gtk::HalvioApplication> application;
};

TEST_F(ApplicationTest, AStoredSignInShowsTheWebAppFirstInTheOneWindow) {
    auto* screen = screenAs<web::gtk::WebAppScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state().url().text(), acme);
    EXPECT_EQ(std::string(window().get_title()), "Halvio");
    EXPECT_EQ(application->get_windows().size(), 1u);
    int width = 0, height = 0;
    // This suite stores no window size beforehand, so 1280 by 840 is the program's own choice.
    window().get_default_size(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 840);
    EXPECT_FALSE(window().get_show_menubar());
    ASSERT_NE(window().get_titlebar(), nullptr);
    EXPECT_TRUE(ADW_IS_HEADER_BAR(window().get_titlebar()->gobj()));

    // What the program and its engine write is the user's alone, made so before they start.
    for (const auto& folder : programFolders()) {
        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0) << folder;
        // The mask drops the file type and keeps all permission bits, the special ones included: a
        // folder with mode 040700 gives 0700 and passes, one with 040755 gives 0755 and fails.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }

    // Signed in, the notification agent starts at this user's next login.
    EXPECT_EQ(readFile(autostartEntry()), notifier::AgentAutostart::entryText(notifier::agentPath()));

    // Launching again without an address brings back the one window; it opens no other.
    launchAgain("");
    // There is no event to wait for when nothing should happen, so a second window gets 300 ms in
    // which it could appear.
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    EXPECT_EQ(application->get_windows().size(), 1u);
}

TEST_F(ApplicationTest, MenuItemsFollowTheSessionAndReachThePage) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    for (const char* action : {"morning-settings", "sign-out", "reload", "talk", "help", "privacy"})
        EXPECT_TRUE(enabled(action)) << action;
    // The matcher wants exactly one action, so a key bound to two commands fails as well.
    EXPECT_THAT(application->get_actions_for_accel("<Primary>r"), ::testing::ElementsAre("app.reload"));
    EXPECT_THAT(application->get_actions_for_accel("<Primary>k"), ::testing::ElementsAre("app.talk"));

    // The keys reach the page through the bridge.
    auto page = std::make_shared<RecordingPage>();
    auto& commands = web::WebCommands::shared();
    // The bridge is shared by the whole program; its real page is kept here and put back at the
    // end for the tests that follow.
    const auto shownView = commands.webView;
    commands.webView = page;
    // Set by hand, as the recording page never reports that it has loaded.
    commands.pageReady = true;
    ASSERT_TRUE(waitFor([&] { return window().is_active(); }));
    press("ctrl+r");
    press("ctrl+k");
    // Both counts must be exactly one, so a key that acts twice is noticed unless the second
    // effect comes after the wait.
    ASSERT_TRUE(waitFor([&] { return page->reloads == 1 && page->scripts.size() == 1; }));
    // The script looks for the function before calling it, so a page that does not define it
    // ignores the command.
    EXPECT_EQ(page->scripts[0], "window.halvioAppAction && window.halvioAppAction(\"talk\")");
    commands.webView = shownView;
}

// The label and action of each item of `menu`, a section's end marked by an empty pair.
std::vector<std::pair<std::string, std::string>> itemsOf(const Glib::RefPtr<Gio::MenuModel>& menu) {
    // Reads a menu made of sections. One with "A" in its first section and "B", "C" in its second
    // gives A, empty, B, C, empty, so the order and the grouping are compared in one go.
    std::vector<std::pair<std::string, std::string>> items;
    for (int section = 0; section < menu->get_n_items(); ++section) {
        auto part = menu->get_item_link(section, Gio::MenuModel::Link::SECTION);
        // An entry that is not a section has no such link; it adds no items, just the end mark.
        for (int item = 0; part && item < part->get_n_items(); ++item) {
            const auto label =
                part->get_item_attribute(item, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
            const auto action =
                part->get_item_attribute(item, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
            items.emplace_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(),
                               Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get());
        }
        items.emplace_back();
    }
    return items;
}

// The widgets of GTK type `type` in the tree under `root`.
std::vector<GtkWidget*> findAllOfType(GtkWidget* root, GType type) {
    // Depth first, a widget before those inside it. Unlike `findAll`, it leaves out `root` itself.
    // Subtypes of `type` match too.
    std::vector<GtkWidget*> found;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, type))
            found.push_back(child);
        const auto more = findAllOfType(child, type);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

// The toplevel windows of GTK type `type` that are showing.
std::vector<GtkWindow*> showingWindowsOf(GType type) {
    std::vector<GtkWindow*> found;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // Each item comes with a reference of its own, dropped again below. The returned pointers
        // are therefore borrowed and good only as long as the window exists.
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window)))
            found.push_back(window);
        g_object_unref(window);
    }
    return found;
}

TEST_F(ApplicationTest, ThePageKeysActOnTheBusinessPageInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    // The reference belongs to the current screen and stays usable here because this test never
    // changes the business.
    auto& page = screenAs<web::gtk::WebAppScreen>()->pageArea();
    ASSERT_TRUE(waitFor([&] { return window().is_active(); }));
    // The bar's own keys are the page tools' tests'; here the page cannot be reached.
    press("ctrl+f");
    ASSERT_TRUE(waitFor([&] { return page.findBar().isOpen(); }));
    // Leaves the bar closed again, as the window is shared with the other tests.
    page.findBar().closeFind();

    press("ctrl+plus");
    ASSERT_TRUE(waitFor([&] { return page.zoom().level() == 110; }));
    // Two presses, because the first only undoes the step up: 110, 100, 90. The wait for 90 thus
    // shows a real step below the normal size.
    press("ctrl+minus");
    press("ctrl+minus");
    ASSERT_TRUE(waitFor([&] { return page.zoom().level() == 90; }));
    press("ctrl+0");
    ASSERT_TRUE(waitFor([&] { return page.zoom().level() == 100; }));

    press("F11");
    ASSERT_TRUE(waitFor([&] { return window().is_fullscreen(); }));
    // The second press has to bring the window back, or later tests would run in full screen.
    press("F11");
    ASSERT_TRUE(waitFor([&] { return !window().is_fullscreen(); }));

    // The print dialog runs until answered, inside the key's handler: what it looked like is
    // noted, and it is cancelled, from a timer of the same loop.
    struct Seen {
        // Filled in by the timer through a pointer to this local, so the test must not move on
        // before `shown` is set.
        GtkWindow* parent;
        bool shown = false;
        bool modalOverParent = false;
    } seen{GTK_WINDOW(window().gobj())};
    // Started before the key is pressed, because no line after that could run while the dialog is
    // up.
    g_timeout_add(
        500,
        +[](gpointer data) -> gboolean {
            auto* noted = static_cast<Seen*>(data);
            const auto dialogs = showingWindowsOf(GTK_TYPE_PRINT_UNIX_DIALOG);
            // The dialog is not there yet; look again in another 500 ms.
            if (dialogs.empty())
                return G_SOURCE_CONTINUE;
            noted->shown = true;
            // Noted before the answer, which takes the dialog away.
            noted->modalOverParent = gtk_window_get_modal(dialogs.front()) &&
                                     gtk_window_get_transient_for(dialogs.front()) == noted->parent;
            gtk_dialog_response(GTK_DIALOG(dialogs.front()), GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        },
        &seen);
    press("ctrl+p");
    // The dialog's own loop runs inside one step of this wait, so the condition is looked at only
    // after the dialog was answered; the limit is longer than usual to leave room for that.
    ASSERT_TRUE(waitFor([&] { return seen.shown; }, std::chrono::seconds{30}));
    EXPECT_TRUE(seen.modalOverParent);
    ASSERT_TRUE(waitFor([&] { return showingWindowsOf(GTK_TYPE_PRINT_UNIX_DIALOG).empty(); }));
}

TEST_F(ApplicationTest, ThePrimaryMenuHoldsEveryCommandInOrderWithItsKeys) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    using Item = std::pair<std::string, std::string>;
    // Compares the complete list, so a missing, extra or moved item fails. Each empty `Item`
    // closes a section, the last one included.
    EXPECT_THAT(itemsOf(window().menuButton().get_menu_model()),
                ::testing::ElementsAre(
                    Item{"Morning Summary & Reminders\u2026", "app.morning-settings"}, Item{},
                    Item{"Sign Out\u2026", "app.sign-out"}, Item{}, Item{"Reload", "app.reload"},
                    Item{"Talk to Zephy", "app.talk"}, Item{}, Item{"Halvio Help", "app.help"},
                    Item{"Privacy Policy", "app.privacy"}, Item{}, Item{"Zoom Out", "app.zoom-out"},
                    Item{"Reset Zoom", "app.zoom-reset"}, Item{"Zoom In", "app.zoom-in"}, Item{},
                    Item{"Find\u2026", "app.find"}, Item{"Print\u2026", "app.print"}, Item{},
                    Item{"Keyboard Shortcuts", "app.shortcuts"}, Item{"About Halvio", "app.about"}, Item{},
                    Item{"Quit", "app.quit"}, Item{}));
    EXPECT_EQ(window().menuButton().get_icon_name(), "open-menu-symbolic");
    // Zoom in has two bindings because plus shares a key with equal on many keyboards and would
    // need Shift there. Saving and full screen have keys without being in the menu, and closing
    // belongs to the window, not the program.
    for (const auto& [keys, action] : std::vector<Item>{{"F1", "app.help"},
                                                        {"<Primary>question", "app.shortcuts"},
                                                        {"<Primary>q", "app.quit"},
                                                        {"<Primary>w", "window.close"},
                                                        {"<Primary>f", "app.find"},
                                                        {"<Primary>plus", "app.zoom-in"},
                                                        {"<Primary>equal", "app.zoom-in"},
                                                        {"<Primary>minus", "app.zoom-out"},
                                                        {"<Primary>0", "app.zoom-reset"},
                                                        {"<Primary>p", "app.print"},
                                                        {"<Primary>s", "app.save"},
                                                        {"F11", "app.fullscreen"}})
        EXPECT_THAT(application->get_actions_for_accel(keys), ::testing::ElementsAre(action)) << keys;

    // F10 opens the menu from the keyboard, Escape closes it.
    ASSERT_TRUE(waitFor([&] { return window().is_active(); }));
    press("F10");
    ASSERT_TRUE(waitFor([&] { return menuShown(); }));
    press("Escape");
    ASSERT_TRUE(waitFor([&] { return !menuShown(); }));

    // The keyboard shortcuts and About windows come over the window and go with Escape.
    struct Shown {
        // What is expected of each window: the action that opens it, its GTK type and its title.
        const char* action;
        GType type;
        std::string_view name;
    };
    for (const auto& [action, type, name] :
         {Shown{"shortcuts", GTK_TYPE_SHORTCUTS_WINDOW, "Keyboard Shortcuts"},
          Shown{"about", ADW_TYPE_ABOUT_WINDOW, "About Halvio"}}) {
        activate(action);
        // Exactly one, so an action that opens the window twice fails.
        ASSERT_TRUE(waitFor([&] { return showingWindowsOf(type).size() == 1; })) << g_type_name(type);
        auto* shown = showingWindowsOf(type).front();
        EXPECT_EQ(gtk_window_get_transient_for(shown), GTK_WINDOW(window().gobj()));
        // What screen readers and window lists call it.
        EXPECT_EQ(gtk_window_get_title(shown) != nullptr ? gtk_window_get_title(shown) : "", name);
        // Escape below goes to the focused window; sent too early, it would reach the main one.
        ASSERT_TRUE(waitFor([&] { return gtk_window_is_active(shown); }));
        if (type == GTK_TYPE_SHORTCUTS_WINDOW) {
            // Every key it lists does what it says: the program binds it, or the find bar and
            // the menu button take it themselves.
            const std::set<std::string> ownKeys{"<Primary>g", "Return", "<Primary><Shift>g", "<Shift>Return",
                                                "F10"};
            std::set<std::string> listedKeys;
            for (auto* listed : findAllOfType(GTK_WIDGET(shown), GTK_TYPE_SHORTCUTS_SHORTCUT)) {
                gchar* accelerators = nullptr;
                // Hands out a copy of the text, freed after the loop.
                g_object_get(listed, "accelerator", &accelerators, nullptr);
                // One entry may list several keys separated by spaces, such as "<Primary>plus
                // <Primary>equal"; each is checked alone.
                for (const auto& keys : Glib::Regex::split_simple(" ", accelerators)) {
                    listedKeys.insert(keys);
                    if (!ownKeys.contains(keys)) {
                        EXPECT_FALSE(application->get_actions_for_accel(keys).empty()) << keys;
                    }
                }
                g_free(accelerators);
            }
            // The check above would also pass if no entry were found, so a few keys that must be
            // listed are asked for by name.
            for (const char* keys : {"<Primary>f", "<Primary>p", "F11", "<Primary>question", "F10"})
                EXPECT_TRUE(listedKeys.contains(keys)) << keys;
        }
        press("Escape");
        ASSERT_TRUE(waitFor([&] { return showingWindowsOf(type).empty(); })) << g_type_name(type);
    }
}

TEST_F(ApplicationTest, TheLookFollowsTheDesktopsLightOrDarkPreference) {
    auto interface = Gio::Settings::create("org.gnome.desktop.interface");
    auto* style = adw_style_manager_get_default();
    // The order makes the result change at each step from the first dark one on: dark, light,
    // dark, light. "prefer-light" straight after "default" would pass without the program
    // reacting. The last step leaves the desktop light.
    for (const char* scheme : {"prefer-dark", "default", "prefer-dark", "prefer-light"}) {
        interface->set_string("color-scheme", scheme);
        const bool dark = std::string_view{scheme} == "prefer-dark";
        EXPECT_TRUE(waitFor([&] { return bool(adw_style_manager_get_dark(style)) == dark; })) << scheme;
    }
}

TEST_F(ApplicationTest, AHandedInLinkForAnotherBusinessAsksBeforeSwitching) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    launchAgain(handOff(beta));
    // The second launch ends once it has handed its address over; the question opens afterwards in
    // this process.
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    auto* dialog = root().switchConfirmation();
    EXPECT_TRUE(dialog->window().get_modal());
    EXPECT_EQ(dialog->window().get_transient_for(), &window());
    // All labels are collected and searched, so the test does not depend on how the dialog lays
    // them out.
    std::vector<std::string> texts;
    for (auto* label : findAll<Gtk::Label>(dialog->window()))
        texts.push_back(label->get_text());
    EXPECT_THAT(texts, ::testing::Contains("Switch business?"));
    EXPECT_THAT(texts, ::testing::Contains(
                           "This Mac is signed in to acme.halvio.localhost.\n\nThe link you opened is for "
                           "beta.halvio.localhost. Switch to it?"));
    EXPECT_EQ(std::string(dialog->window().get_title()), "Switch business?") << "its accessible name";

    // "Stay" changes nothing.
    clickNow(findButton(dialog->window(), "Stay"));
    // Checked with no loop step in between, which would hide a late removal. That is also why
    // "Stay" is clicked with `clickNow` and not with `activate()`.
    EXPECT_EQ(hiddenToplevels(), 0) << "a question that goes leaves the list of windows at once";
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() == nullptr; }));
    // The question is gone from the session too, not just from the screen.
    EXPECT_FALSE(Session::shared().pendingSwitch());
    EXPECT_EQ(screenAs<web::gtk::WebAppScreen>()->state().url().text(), acme);

    // Neither does Escape, nor closing it.
    launchAgain(handOff(beta));
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation()->window().is_active(); }));
    press("Escape");
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() == nullptr; }));
    EXPECT_EQ(hiddenToplevels(), 0);
    launchAgain(handOff(beta));
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    // Closes it as the window manager would; the list of windows is again checked before the loop
    // runs.
    root().switchConfirmation()->window().close();
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() == nullptr; }));
    EXPECT_FALSE(Session::shared().pendingSwitch());
    EXPECT_EQ(Session::shared().appURL()->text(), acme);

    // "Switch" ends on the new business once the old one's website data is gone.
    launchAgain(handOff(beta));
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    // `activate()` will do here, since what follows waits for the outcome anyway.
    findButton(root().switchConfirmation()->window(), "Switch")->activate();
    ASSERT_TRUE(waitFor([&] {
        auto* screen = screenAs<web::gtk::WebAppScreen>();
        return screen != nullptr && screen->state().url().text() == beta;
    }));
    // The stored sign-in has moved along, so the next start would open the new business. Later
    // tests that need `acme` get it back through `showBusiness`.
    EXPECT_EQ(LibsecretStore().lookup(build::keychainService, Session::credentialAccount), beta);
}

TEST_F(ApplicationTest, ReturnSwitchesToTheBusinessTheQuestionNamesWhichIsTheLatestLinks) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    launchAgain(handOff(beta));
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    // Kept to show below that the second link changes the open question and does not replace it
    // with a new dialog.
    auto* dialog = root().switchConfirmation();
    // A link for a third business while the question is open: the question names it.
    launchAgain(handOff(gamma));
    ASSERT_TRUE(
        waitFor([&] { return dialog->message().find("gamma.halvio.localhost") != std::string::npos; }));
    EXPECT_EQ(root().switchConfirmation(), dialog);
    // The earlier business must be gone from the text, or the user would be asked about two at
    // once.
    EXPECT_EQ(dialog->message().find("beta"), std::string::npos);

    ASSERT_TRUE(waitFor([&] { return dialog->window().is_active(); }));
    // Pressed without moving the focus, so it gives the question's default answer.
    press("Return");
    ASSERT_TRUE(waitFor([&] {
        auto* screen = screenAs<web::gtk::WebAppScreen>();
        // `gamma` and not `beta`: the answer applies to the business named last.
        return screen != nullptr && screen->state().url().text() == gamma;
    }));
}

TEST_F(ApplicationTest, AHalvioAddressOpenedOnTheDesktopReachesTheRunningProgram) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    // The program's own desktop entry, as installed, handles halvio:// addresses on this desktop.
    const std::filesystem::path entry = HALVIO_DESKTOP_FILE;
    // The user's own folder for desktop entries, where the desktop looks up programs.
    const auto applications = std::filesystem::path(g_get_user_data_dir()) / "applications";
    std::filesystem::create_directories(applications);
    // Overwriting lets the test run again in a folder that already has the entry.
    std::filesystem::copy_file(entry, applications / entry.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    // Makes this entry the default for the scheme, so that the desktop does not have to choose.
    // Both files must be in place before the address is opened.
    writeFile(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/halvio=" + entry.filename().string() + "\n");

    // A named variable because `argv` points into its text until the command has ended.
    const std::string address = handOff(beta);
    const char* argv[] = {"gio", "open", address.c_str(), nullptr};
    runAndWait(argv);
    // The command that just ended was the desktop's opener; the program it starts may still be
    // handing the address over, so the question is waited for.
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() != nullptr; }));
    findButton(root().switchConfirmation()->window(), "Stay")->activate();
    ASSERT_TRUE(waitFor([&] { return root().switchConfirmation() == nullptr; }));
    EXPECT_EQ(application->get_windows().size(), 1u);
}

TEST_F(ApplicationTest, SignOutAsksFirstAndThenReturnsToTheSignInScreen) {
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    // The window must be active before the counting starts, or its own activation would be
    // counted.
    ASSERT_TRUE(waitFor([&] { return window().is_active(); }));
    // The question is one of the program's own windows: focus going there and back is no
    // leaving and returning.
    int activityChanges = 0;
    auto& activity = *Platform::current().applicationActivity;
    auto became = activity.becameActive().connect([&] { ++activityChanges; });
    auto resigned = activity.resignedActive().connect([&] { ++activityChanges; });
    activate("sign-out");
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation()->window().is_active(); }));
    press("Escape");
    // Waits for the focus to be back on the window as well, so both moves, to the question and
    // back, fall within the counted time.
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation() == nullptr && window().is_active(); }));
    // Long enough for a resignation to have been announced.
    waitFor([] { return false; }, ActivityAnnouncer::resignDelay + std::chrono::milliseconds{100});
    // The handlers write to a local variable, so they must be cut off before the test ends; the
    // announcer lives on.
    became.disconnect();
    resigned.disconnect();
    // Zero covers both signals: neither leaving nor returning was announced.
    EXPECT_EQ(activityChanges, 0);
    EXPECT_TRUE(Session::shared().appURL().has_value());

    activate("sign-out");
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation() != nullptr; }));
    findButton(root().signOutConfirmation()->window(), "Cancel")->activate();
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation() == nullptr; }));
    // Still signed in: asking the question alone must not end the session.
    EXPECT_TRUE(Session::shared().appURL().has_value());

    activate("sign-out");
    ASSERT_TRUE(waitFor([&] { return root().signOutConfirmation() != nullptr; }));
    clickNow(findButton(root().signOutConfirmation()->window(), "Sign Out"));
    // Looked at before the loop runs again, as with the other questions.
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return screenAs<signin::gtk::SignInView>() != nullptr; }));
    // A sign-out the user chose needs no explanation on the sign-in screen.
    EXPECT_FALSE(Session::shared().message().has_value());
    // The keyring entry itself is gone, so the next start cannot sign in again by itself.
    EXPECT_EQ(LibsecretStore().lookup(build::keychainService, Session::credentialAccount), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(autostartEntry()));
    // These need a signed-in business or its page. Help and the privacy policy do not, and stay
    // enabled.
    for (const char* action : {"morning-settings", "sign-out", "reload", "talk", "find", "zoom-in",
                               "zoom-out", "zoom-reset", "print"})
        EXPECT_FALSE(enabled(action)) << action;
    EXPECT_TRUE(enabled("help"));
    EXPECT_TRUE(enabled("privacy"));
}

TEST_F(ApplicationTest, TheMorningSettingsComeAndGoWithTheirFlag) {
    // Signs in again if an earlier test left the program signed out.
    ASSERT_NO_FATAL_FAILURE(showBusiness(acme));
    activate("morning-settings");
    ASSERT_TRUE(waitFor([&] { return root().morningSettings() != nullptr; }));
    EXPECT_TRUE(root().morningSettings()->get_visible());
    root().morningSettings()->close();
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return root().morningSettings() == nullptr; }));
    // Closing the window has to clear the flag that opened it, or the shared state would still say
    // that the settings are showing.
    EXPECT_FALSE(MorningSummary::shared().showSettings());

    // "Done" takes the window down from inside its own button, whose view still redraws after.
    activate("morning-settings");
    ASSERT_TRUE(waitFor([&] { return root().morningSettings() != nullptr; }));
    clickNow(findButton(*root().morningSettings(), "Done"));
    // No wait before this check: the click is handled in full first, and the window must already
    // be gone.
    EXPECT_EQ(root().morningSettings(), nullptr);
    EXPECT_EQ(hiddenToplevels(), 0);
    // Runs the redraws still queued when the button's window went away, so a view that touches
    // something already destroyed does so within this test.
    waitFor([] { return false; }, std::chrono::milliseconds{100});
    EXPECT_FALSE(MorningSummary::shared().showSettings());
}

} // namespace
