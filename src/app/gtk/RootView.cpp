/*
 * Keeps what is on screen in step with the session and the morning summary. A change in either
 * runs redraw, which compares their state with the widgets held here and builds or takes down only
 * what differs, so a repeated call with nothing new changes nothing. The choices in the dialogs
 * close nothing themselves: they change the session, and a dialog goes when redraw finds its
 * question withdrawn.
 */
#include "app/gtk/RootView.h"

#include "app/Confirmations.h"
#include "app/FirstScreen.h"
#include "app/gtk/WebEngineModule.h"
#include "notifications/MorningSummary.h"
#include "notifications/gtk/MorningSettingsView.h"
#include "session/Session.h"
#include "signin/gtk/SignInView.h"
#include "widgets/gtk/DialogWindow.h"

#include <glibmm/main.h>

namespace halvio::app::gtk {

namespace {

// The member is emptied before the window closes, so a redraw arriving meanwhile finds nothing
// left to take down. The callback's own copy keeps the window alive until it is run or dropped.
template <typename W> void takeDown(std::shared_ptr<W>& window) {
    if (!window)
        return;
    auto gone = std::exchange(window, nullptr);
    widgets::gtk::closeAtOnce(*gone, [gone]() mutable { gone.reset(); });
}

// Its own handler may be what asked: it goes on the next turn.
void takeDown(std::shared_ptr<ConfirmationDialog>& dialog) {
    if (!dialog)
        return;
    auto gone = std::exchange(dialog, nullptr);
    gone->takeDown();
    // The idle slot's copy outlasts this call, so the dialog is destroyed only after the handler
    // now running has returned.
    Glib::signal_idle().connect_once([gone] {});
}

} // namespace

RootView::RootView(Gtk::Window& window, const Platform& platform)
    : Gtk::Box(Gtk::Orientation::VERTICAL), window_(window), platform_(platform) {
    set_hexpand(true);
    set_vexpand(true);
    sessionChanged_ = Session::shared().onChange().connect([this] { redraw(); });
    morningChanged_ = MorningSummary::shared().onChange().connect([this] { redraw(); });
    // Built directly, not through redraw's idle call, because MainWindow asks showsSignIn while it
    // is itself being constructed.
    showScreen();
    showSettings();
    showConfirmations();
}

// The waiting idle call captures `this` just as the two subscriptions do, so it is cut off too.
RootView::~RootView() {
    sessionChanged_.disconnect();
    morningChanged_.disconnect();
    pendingScreen_.disconnect();
}

void RootView::redraw() {
    // Changes arriving before the idle call runs share it: signing out and in again within one
    // turn leads to one showScreen, which reads the latest state. Returning false ends the source,
    // so a later change can queue a new one.
    if (!pendingScreen_.connected()) {
        pendingScreen_ = Glib::signal_idle().connect([this] {
            showScreen();
            return false;
        });
    }
    showSettings();
    showConfirmations();
}

void RootView::showScreen() {
    const auto& address = Session::shared().appURL();
    const std::optional<std::string> wanted =
        address ? std::optional<std::string>(address->text()) : std::nullopt;
    // An empty shownAddress_ alone is ambiguous. On a first call while signed out, `wanted` and
    // shownAddress_ are both empty and so equal, yet no screen exists; screenShown_ being false
    // lets the sign-in screen be built.
    if (screenShown_ && wanted == shownAddress_)
        return;
    // Removal may destroy the old screen, so screen_ is not to be used again until a branch below
    // assigns it.
    if (screen_ != nullptr)
        remove(*screen_);
    // At the next start HalvioApplication asks FirstScreen::wasBusinessPage whether to start a web
    // view early.
    if (platform_.defaults)
        FirstScreen::keep(*platform_.defaults, address.has_value());
    if (address) {
        screen_ = WebEngineModule::screens().makeWebAppScreen(*address, platform_,
                                                              [this] { firstScreenSettled_.reach(); });
    } else {
        // Started for a page that is not shown after all.
        if (auto* engine = WebEngineModule::ifLoaded())
            engine->discardPrestartedView();
        screen_ = Gtk::make_managed<signin::gtk::SignInView>(platform_);
        firstScreenSettled_.reach();
    }
    screen_->set_hexpand(true);
    screen_->set_vexpand(true);
    append(*screen_);
    // Recorded before the signal goes out: MainWindow's handler calls showsSignIn, which reads
    // these two, to style the header bar.
    shownAddress_ = wanted;
    screenShown_ = true;
    screenChanged_.emit();
}

void RootView::showSettings() {
    auto& morning = MorningSummary::shared();
    // When the settings are wanted and already up, neither branch runs and the open window is left
    // alone.
    if (morning.showSettings() && !settings_) {
        settings_ = std::make_shared<notifications::gtk::MorningSettingsView>(&window_, morning, platform_);
        settings_->present();
    } else if (!morning.showSettings()) {
        takeDown(settings_);
    }
}

void RootView::showConfirmations() {
    auto& session = Session::shared();
    if (session.pendingSwitch() && !switchDialog_) {
        using As = ConfirmationDialog::Role;
        // The handlers capture nothing and go through Session::shared(), so they do not depend on
        // this view.
        switchDialog_ = std::make_shared<ConfirmationDialog>(
            &window_, std::string(switchBusiness::title),
            switchBusiness::message(session.appURL(), session.pendingSwitch()),
            std::vector<ConfirmationDialog::Choice>{{std::string(switchBusiness::confirm), As::Default,
                                                     [] { Session::shared().confirmSwitch(); }},
                                                    {std::string(switchBusiness::cancel), As::Cancel, [] {
                                                         Session::shared().setPendingSwitch(std::nullopt);
                                                     }}});
        switchDialog_->present();
    } else if (!session.pendingSwitch()) {
        // Also reached when no dialog was up; takeDown returns at once on an empty pointer.
        takeDown(switchDialog_);
    } else {
        // A newer link replaced the one asked about: "Switch" now goes to its business.
        const auto message = switchBusiness::message(session.appURL(), session.pendingSwitch());
        if (switchDialog_->message() != message)
            switchDialog_->setMessage(message);
    }

    if (session.confirmingSignOut() && !signOutDialog_) {
        using As = ConfirmationDialog::Role;
        signOutDialog_ = std::make_shared<ConfirmationDialog>(
            &window_, std::string(signOut::title), std::string(signOut::message),
            std::vector<ConfirmationDialog::Choice>{{std::string(signOut::confirm), As::Destructive,
                                                     [] {
                                                         // Withdrawn first, so a redraw during signOut no
                                                         // longer finds the question pending. That may take
                                                         // this dialog down while its handler runs, which is
                                                         // why takeDown leaves its destruction to a later
                                                         // turn.
                                                         Session::shared().setConfirmingSignOut(false);
                                                         Session::shared().signOut();
                                                     }},
                                                    {std::string(signOut::cancel), As::Cancel,
                                                     [] { Session::shared().setConfirmingSignOut(false); }}});
        signOutDialog_->present();
    } else if (!session.confirmingSignOut()) {
        takeDown(signOutDialog_);
    }
}

} // namespace halvio::app::gtk
