/*
 * Turns GTK's window signals into a single active or inactive state for the application. Windows
 * joining or leaving update the followed set, and these events and focus changes alike only
 * request a recheck. The recheck scans the followed windows from an idle callback and passes the
 * result to the announcer, whose callback emits the matching signal.
 */
#include "platform/gtk/WindowActivity.h"

#include <gtk/gtk.h>
#include <gtkmm/application.h>

namespace halvio {

WindowActivity::WindowActivity(Glib::RefPtr<Gtk::Application> application, async::MainQueue& queue)
    : application_(std::move(application)),
      announcer_(queue, false, [this](bool active) { (active ? becameActive_ : resignedActive_).emit(); }) {
    GtkApplication* app = application_->gobj();
    // Windows that joined before the handler below is connected send it no signal, so they are
    // picked up here.
    for (GList* item = gtk_application_get_windows(app); item != nullptr; item = item->next)
        follow(GTK_WINDOW(item->data));
    added_ = g_signal_connect(app, "window-added", G_CALLBACK(&WindowActivity::onWindowAdded), this);
    removed_ = g_signal_connect(app, "window-removed", G_CALLBACK(&WindowActivity::onWindowRemoved), this);
    // Nobody listens yet: this only sets where it starts.
    announcer_.report(anyWindowActive());
}

WindowActivity::~WindowActivity() {
    g_signal_handler_disconnect(application_->gobj(), added_);
    g_signal_handler_disconnect(application_->gobj(), removed_);
    // The idle source and the handlers carry a raw `this`, so none may outlive the object.
    if (recheck_ != 0)
        g_source_remove(recheck_);
    for (const auto& [window, handler] : windows_)
        g_signal_handler_disconnect(window, handler);
}

void WindowActivity::onWindowAdded(GtkApplication*, GtkWindow* window, void* self) {
    static_cast<WindowActivity*>(self)->follow(window);
    static_cast<WindowActivity*>(self)->recheckLater();
}

void WindowActivity::onWindowRemoved(GtkApplication*, GtkWindow* window, void* self) {
    static_cast<WindowActivity*>(self)->forget(window);
    static_cast<WindowActivity*>(self)->recheckLater();
}

void WindowActivity::follow(GtkWindow* window) {
    // A second connection would overwrite the stored handler id, and the first could no longer be
    // disconnected.
    if (windows_.contains(window))
        return;
    windows_[window] = g_signal_connect_swapped(
        window, "notify::is-active", G_CALLBACK(+[](WindowActivity* self) { self->recheckLater(); }), this);
}

// The map holds no reference to the window: an entry left behind could give the next scan a
// dangling pointer.
void WindowActivity::forget(GtkWindow* window) {
    const auto found = windows_.find(window);
    if (found == windows_.end())
        return;
    g_signal_handler_disconnect(window, found->second);
    windows_.erase(found);
}

void WindowActivity::recheckLater() {
    // One pending recheck serves a whole burst: three signals before it runs cause one scan.
    if (recheck_ != 0)
        return;
    // Low priority: after the other window's focus event, which waits at the default priority.
    recheck_ = g_idle_add_full(G_PRIORITY_LOW, &WindowActivity::onRecheck, this, nullptr);
}

int WindowActivity::onRecheck(void* data) {
    auto* self = static_cast<WindowActivity*>(data);
    // Done with this turn: a change announced below may start the next one.
    self->recheck_ = 0;
    self->announcer_.report(self->anyWindowActive());
    return G_SOURCE_REMOVE;
}

bool WindowActivity::anyWindowActive() const {
    // A hidden window may still claim the focus it had when it was closed.
    for (const auto& [window, handler] : windows_) {
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window))
            return true;
    }
    return false;
}

} // namespace halvio
