/*
 * Waits for a window to be realized, since it has no surface or frame clock before that, then
 * prints the monotonic time after the first paint and disconnects.
 */
#include "FirstFrameReport.h"

#include <cstdio>
#include <gdk/gdk.h>

namespace halvio::bench {

void reportFirstFrame(Gtk::Window& window) {
    window.signal_realize().connect([&window] {
        GdkFrameClock* clock = gdk_surface_get_frame_clock(window.get_surface()->gobj());
        // The handler needs its own id to disconnect itself, so the id lives on the heap until the
        // callback frees it.
        auto* handler = new gulong(0);
        *handler =
            g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* source, gpointer data) {
                                 auto* id = static_cast<gulong*>(data);
                                 std::printf("loaded %lld\n", static_cast<long long>(g_get_monotonic_time()));
                                 std::fflush(stdout);
                                 g_signal_handler_disconnect(source, *id);
                                 delete id;
                             }),
                             handler);
    });
}

} // namespace halvio::bench
