// The least WebKitGTK window: the engine's default view loading one address, the yardstick the
// program is measured against. With --tuned it draws as the program does on a machine without a
// GPU (GTK's cairo renderer, no compositing in the engine); --allow-certificate PEM lets it take
// that server certificate for the address's host, as the program takes its development CA.
#include "LoadReport.h"

#include <cstdio>
#include <cstring>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

// Prints "frame <CLOCK_MONOTONIC µs>" once, after the window's first drawing.
void reportFirstFrame(GtkWidget* window) {
    g_signal_connect(
        window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
            GdkFrameClock* clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(widget)));
            g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* source, gpointer) {
                                 std::printf("frame %lld\n", static_cast<long long>(g_get_monotonic_time()));
                                 std::fflush(stdout);
                                 g_signal_handlers_disconnect_matched(source, G_SIGNAL_MATCH_DATA, 0, 0,
                                                                      nullptr, nullptr, nullptr);
                             }),
                             nullptr);
        }),
        nullptr);
}

bool allowCertificate(WebKitWebView* view, const char* pemFile, const char* url) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(pemFile, &error);
    GUri* address = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    if (certificate == nullptr || address == nullptr || g_uri_get_host(address) == nullptr) {
        std::fprintf(stderr, "cannot allow %s for %s: %s\n", pemFile, url,
                     error ? error->message : "no host");
        return false;
    }
    webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(view),
                                                          certificate, g_uri_get_host(address));
    g_uri_unref(address);
    g_object_unref(certificate);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool tuned = false;
    const char* certificate = nullptr;
    int next = 1;
    for (; next < argc - 1; ++next) {
        if (std::strcmp(argv[next], "--tuned") == 0)
            tuned = true;
        else if (std::strcmp(argv[next], "--allow-certificate") == 0 && next + 2 < argc)
            certificate = argv[++next];
        else
            break;
    }
    if (next != argc - 1) {
        std::fprintf(stderr, "usage: %s [--tuned] [--allow-certificate PEM] URL\n", argv[0]);
        return 2;
    }
    const char* url = argv[next];
    if (tuned)
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    gtk_init();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    reportFirstFrame(window);
    GtkWidget* view = webkit_web_view_new();
    if (tuned)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (certificate != nullptr && !allowCertificate(WEBKIT_WEB_VIEW(view), certificate, url))
        return 1;
    halvio::bench::reportLoads(WEBKIT_WEB_VIEW(view));
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_window_present(GTK_WINDOW(window));
    // Runs until the driver ends it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
