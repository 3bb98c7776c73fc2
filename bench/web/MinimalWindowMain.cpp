// The least WebKitGTK window: the engine's default view, its defaults untouched, loading one
// address. The yardstick the web app screen is measured against.
#include "LoadReport.h"

#include <cstdio>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    gtk_init();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    GtkWidget* view = webkit_web_view_new();
    halvio::bench::reportLoads(WEBKIT_WEB_VIEW(view));
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_window_present(GTK_WINDOW(window));
    // Runs until the driver ends it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
