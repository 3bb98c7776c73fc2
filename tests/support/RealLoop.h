#pragma once

#include <chrono>
#include <glib.h>

namespace halvio::testing {

// Runs the real GLib `context` (nullptr: the default one) until `done()` holds or `limit` passes;
// whether it held.
template <typename Done>
bool iterateUntil(GMainContext* context, Done done,
                  std::chrono::milliseconds limit = std::chrono::seconds{5}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(context, FALSE))
            g_usleep(1000);
    }
    return true;
}

} // namespace halvio::testing
