#pragma once

#include "app/gtk/ConfirmationDialog.h"
#include "async/Milestone.h"
#include "platform/Platform.h"

#include <functional>
#include <gtkmm/box.h>
#include <gtkmm/window.h>
#include <memory>
#include <optional>
#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <string>

namespace halvio::notifications::gtk {
class MorningSettingsView;
}

namespace halvio::app::gtk {

// The window's content: the sign-in screen while signed out, else the web app screen of the
// address now open (a new screen for each new address). Over either it shows the morning
// settings and the two questions, each exactly while the state asks for it.
class RootView : public Gtk::Box {
public:
    RootView(Gtk::Window& window, const Platform& platform);
    ~RootView() override;

    Gtk::Widget* screen() const { return screen_; }
    bool showsSignIn() const { return screenShown_ && !shownAddress_; }
    // After the screen was replaced by another.
    sigc::signal<void()>& signalScreenChanged() { return screenChanged_; }
    // Once the first screen has settled: the sign-in screen at once, the business page when it
    // shows or fails. At once when that has happened already.
    void whenFirstScreenSettled(std::function<void()> then) {
        firstScreenSettled_.whenReached(std::move(then));
    }
    ConfirmationDialog* switchConfirmation() const { return switchDialog_.get(); }
    ConfirmationDialog* signOutConfirmation() const { return signOutDialog_.get(); }
    notifications::gtk::MorningSettingsView* morningSettings() const { return settings_.get(); }

private:
    void redraw();
    void showScreen();
    void showSettings();
    void showConfirmations();

    Gtk::Window& window_;
    Platform platform_;
    Gtk::Widget* screen_ = nullptr;
    // The address the shown screen was made for; nothing for the sign-in screen.
    std::optional<std::string> shownAddress_;
    bool screenShown_ = false;
    // The screen is replaced on a later turn: the old one may be inside the handler that signed in.
    sigc::connection pendingScreen_;
    sigc::signal<void()> screenChanged_;
    async::Milestone firstScreenSettled_;
    std::shared_ptr<notifications::gtk::MorningSettingsView> settings_;
    std::shared_ptr<ConfirmationDialog> switchDialog_;
    std::shared_ptr<ConfirmationDialog> signOutDialog_;
    sigc::connection sessionChanged_;
    sigc::connection morningChanged_;
};

} // namespace halvio::app::gtk
