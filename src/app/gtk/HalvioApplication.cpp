#include "app/gtk/HalvioApplication.h"

#include "app/FirstScreen.h"
#include "app/gtk/WebEngineModule.h"
#include "notifier/AgentPath.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "widgets/gtk/Styles.h"

#include <adwaita.h>
#include <csignal>
#include <glib-unix.h>
#include <glibmm/main.h>
#include <utility>

namespace halvio::app::gtk {

namespace {

// A counted reference to an object the caller already holds.
Glib::RefPtr<Gtk::Application> counted(Gtk::Application* application) {
    application->reference();
    return Glib::make_refptr_for_instance<Gtk::Application>(application);
}

} // namespace

Glib::RefPtr<HalvioApplication> HalvioApplication::create(PlatformMaker makePlatform,
                                                          std::function<void()> asGtkStarts) {
    return Glib::make_refptr_for_instance<HalvioApplication>(
        new HalvioApplication(std::move(makePlatform), std::move(asGtkStarts)));
}

HalvioApplication::HalvioApplication(PlatformMaker makePlatform, std::function<void()> asGtkStarts)
    : Gtk::Application(std::string(build::applicationId), Gio::Application::Flags::HANDLES_OPEN),
      makePlatform_(std::move(makePlatform)), asGtkStarts_(std::move(asGtkStarts)) {}

void HalvioApplication::on_startup() {
    if (asGtkStarts_)
        asGtkStarts_();
    Gtk::Application::on_startup();
    Platform::install(makePlatform_(counted(this)));
    // The page's web process takes longer to start than the rest of the program: it starts first,
    // while the stored sign-in is read and the window is built.
    if (const auto& defaults = Platform::current().defaults;
        defaults && FirstScreen::wasBusinessPage(*defaults))
        WebEngineModule::screens().prestartView();
    // What an AdwApplication does at start-up: Adwaita's styles, and a style manager that follows
    // the desktop's light or dark preference.
    adw_init();
    widgets::gtk::installStyles();
    // The stored sign-in is read before the first screen is chosen.
    Session::shared();
    // The agent starts at login for whoever signed in here, and only while signed in.
    autostart_ = std::make_unique<notifier::SignedInAutostart>(
        Session::shared(), notifier::AgentAutostart::forThisUser(notifier::agentPath()));
    delegate_ = std::make_unique<AppDelegate>(Platform::current());
    menus_ = std::make_unique<MenuCommands>(counted(this), Platform::current());
    delegate_->launched();
    quitOnEndingSignals();
}

// The session ending, `kill`, Ctrl+C or a closed terminal end the program as Quit does, so the
// window's state is kept and the last settings are written. A signal ignored at start (`nohup`, a
// job started in the background by a script) stays ignored.
void HalvioApplication::quitOnEndingSignals() {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction inherited {};
        if (sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        signalSources_.push_back(g_unix_signal_add(
            number,
            +[](gpointer application) -> gboolean {
                g_action_group_activate_action(G_ACTION_GROUP(application), "quit", nullptr);
                return G_SOURCE_CONTINUE;
            },
            gobj()));
    }
}

MainWindow& HalvioApplication::presentWindow() {
    if (window_ == nullptr) {
        window_ = new MainWindow(counted(this), Platform::current(), menus_->primaryMenu());
        // GTK destroys the window when it closes, which need not hide it first; the application
        // ends with its last window. Past that, the window has nothing left to tell.
        const auto forget = [this] {
            if (window_ == nullptr)
                return;
            // Not inside the window's own signal: it is deleted on the next turn.
            Glib::signal_idle().connect_once(
                [gone = std::shared_ptr<MainWindow>(std::exchange(window_, nullptr))] {});
        };
        window_->signal_hide().connect(forget);
        window_->signal_destroy().connect(forget);
        window_->root().whenFirstScreenSettled([this] {
            if (delegate_)
                delegate_->screenSettled();
        });
    }
    window_->present();
    return *window_;
}

void HalvioApplication::on_activate() {
    presentWindow();
}

void HalvioApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    presentWindow();
    for (const auto& file : files) {
        if (const auto url = Url::parse(file->get_uri()))
            Session::shared().handle(*url);
    }
}

void HalvioApplication::on_shutdown() {
    for (const auto source : std::exchange(signalSources_, {}))
        g_source_remove(source);
    // A window still open (the session ending, say); a closed one saved its state as it closed.
    if (window_ != nullptr)
        window_->saveState();
    autostart_.reset();
    menus_.reset();
    delegate_.reset();
    // Settings are written behind; the last of them reach the disk before the program ends.
    if (const auto& defaults = Platform::current().defaults)
        defaults->flush();
    Gtk::Application::on_shutdown();
}

} // namespace halvio::app::gtk
