#pragma once

#include "async/MainQueue.h"
#include "platform/ActivityAnnouncer.h"
#include "platform/ApplicationActivity.h"

#include <glibmm/refptr.h>
#include <map>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;

namespace Gtk {
class Application;
}

namespace halvio {

// Whether one of the application's windows has the focus, from the windows' `is-active`.
// Focus moving from one of its windows to another makes the first report inactive before the
// second reports active; the answer is therefore taken on a later, idle turn of the main loop,
// once both have reported, and `ActivityAnnouncer` decides what that means. Windows added later
// are followed; a window that leaves the application (closed, hidden, destroyed) no longer counts,
// so closing the active one counts as the focus leaving it unless another of its windows gets it.
class WindowActivity final : public ApplicationActivity {
public:
    WindowActivity(Glib::RefPtr<Gtk::Application> application, async::MainQueue& queue);
    ~WindowActivity() override;
    WindowActivity(const WindowActivity&) = delete;
    WindowActivity& operator=(const WindowActivity&) = delete;

    // The state last announced (or found at construction).
    bool active() const { return announcer_.active(); }

private:
    // GTK's own signals and pointers: a window's C++ wrapper may already be gone when it leaves.
    static void onWindowAdded(GtkApplication*, GtkWindow* window, void* self);
    static void onWindowRemoved(GtkApplication*, GtkWindow* window, void* self);
    static int onRecheck(void* self);

    void follow(GtkWindow* window);
    void forget(GtkWindow* window);
    void recheckLater();
    bool anyWindowActive() const;

    Glib::RefPtr<Gtk::Application> application_;
    // Each followed window with its `notify::is-active` handler.
    std::map<GtkWindow*, unsigned long> windows_;
    unsigned long added_ = 0;
    unsigned long removed_ = 0;
    unsigned recheck_ = 0;
    ActivityAnnouncer announcer_;
};

} // namespace halvio
