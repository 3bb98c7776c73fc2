/*
 * Connects two handlers to a web view that turn its load signals into lines on standard output,
 * each flushed at once because output to a pipe is otherwise held back until the buffer fills or
 * the program exits.
 */
#include "LoadReport.h"

#include <cstdio>

namespace halvio::bench {

void reportLoads(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED)
                             return;
                         // Taken first, so printing costs the figure nothing.
                         const gint64 now = g_get_monotonic_time();
                         std::printf("loaded %lld\n", static_cast<long long>(now));
                         std::fflush(stdout);
                     }),
                     nullptr);
    g_signal_connect(
        view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer) {
            std::printf("failed %s: %s\n", uri, error->message);
            std::fflush(stdout);
            // FALSE leaves the failure unhandled, so WebKit goes on to its own error page.
            return FALSE;
        }),
        nullptr);
}

} // namespace halvio::bench
