#pragma once

#include "app/AppDelegate.h"
#include "app/gtk/MainWindow.h"
#include "app/gtk/MenuCommands.h"
#include "notifier/SignedInAutostart.h"
#include "platform/Platform.h"

#include <functional>
#include <gtkmm/application.h>
#include <memory>
#include <vector>

namespace halvio::app::gtk {

// The program: one unique application with one window. Addresses handed in by the desktop (a
// first launch with a halvio:// argument, or a second launch while it runs) go to the session;
// a second launch without one brings the window back.
class HalvioApplication : public Gtk::Application {
public:
    // `makePlatform` builds the ports once GTK is up (the real ones in the program, fakes in tests).
    using PlatformMaker = std::function<Platform(const Glib::RefPtr<Gtk::Application>&)>;

    // `asGtkStarts` runs as the application starts up, before GTK and the ports.
    static Glib::RefPtr<HalvioApplication> create(PlatformMaker makePlatform,
                                                  std::function<void()> asGtkStarts = {});

    MainWindow* window() const { return window_; }

protected:
    HalvioApplication(PlatformMaker makePlatform, std::function<void()> asGtkStarts);
    void on_startup() override;
    void on_activate() override;
    void on_open(const type_vec_files& files, const Glib::ustring& hint) override;
    void on_shutdown() override;

private:
    MainWindow& presentWindow();
    void quitOnEndingSignals();

    PlatformMaker makePlatform_;
    std::function<void()> asGtkStarts_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MenuCommands> menus_;
    std::unique_ptr<notifier::SignedInAutostart> autostart_;
    MainWindow* window_ = nullptr;
    std::vector<unsigned> signalSources_;
};

} // namespace halvio::app::gtk
