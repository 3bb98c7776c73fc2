#pragma once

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
// once both have reported, and only a change is announced. Windows added later are followed; a
// window that leaves the application (closed, hidden, destroyed) no longer counts, so closing the
// active one counts as the focus leaving it.
class WindowActivity final : public ApplicationActivity {
public:
    explicit WindowActivity(Glib::RefPtr<Gtk::Application> application);
    ~WindowActivity() override;
    WindowActivity(const WindowActivity&) = delete;
    WindowActivity& operator=(const WindowActivity&) = delete;

    // The state last announced (or found at construction).
    bool active() const { return active_; }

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
    bool active_ = false;
};

} // namespace halvio
