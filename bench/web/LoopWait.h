#pragma once

#include <chrono>
#include <functional>
#include <glib.h>

namespace halvio::bench {

// Runs the default GLib main context until `done` holds or `limit` has passed; tells whether
// `done` held.
inline bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    bool expired = false;
    // Wakes the loop at the deadline even when nothing else happens.
    const guint timer = g_timeout_add(
        static_cast<guint>(limit.count()),
        +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return gboolean{G_SOURCE_REMOVE};
        },
        &expired);
    bool held = done();
    while (!held && !expired) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    if (!expired)
        g_source_remove(timer);
    return held;
}

} // namespace halvio::bench
