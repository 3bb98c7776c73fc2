// The least WebKitGTK window: the engine's default view loading one address, the yardstick the
// program is measured against. With --tuned it draws as the program does on a machine without a
// GPU (GTK's cairo renderer, no compositing in the engine); --allow-certificate PEM lets it take
// that server certificate for the address's host, as the program takes its development CA; with
// --additions FOLDER it also starts libadwaita, checks spelling in English and loads the web
// process extension from FOLDER: what the program adds to such a window, measured on its own.
#include "LoadReport.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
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

char* businessHost = nullptr;

void startExtension(WebKitWebContext* context, gpointer) {
    const char* hosts[] = {businessHost, nullptr};
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        context, g_variant_new("(s^as)", "bench-secret-0123456789abcdef", hosts));
}

// As the program starts its extension (a secret and the business hosts) and spelling.
void addOurs(WebKitWebContext* context, const char* extensions, const char* url) {
    webkit_web_context_set_web_process_extensions_directory(context, extensions);
    GUri* address = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    businessHost = g_strdup(address != nullptr && g_uri_get_host(address) ? g_uri_get_host(address) : "");
    if (address != nullptr)
        g_uri_unref(address);
    g_signal_connect(context, "initialize-web-process-extensions", G_CALLBACK(startExtension), nullptr);
    const char* languages[] = {"en_US", nullptr};
    webkit_web_context_set_spell_checking_languages(context, languages);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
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
    const char* additions = nullptr;
    int next = 1;
    for (; next < argc - 1; ++next) {
        if (std::strcmp(argv[next], "--tuned") == 0)
            tuned = true;
        else if (std::strcmp(argv[next], "--allow-certificate") == 0 && next + 2 < argc)
            certificate = argv[++next];
        else if (std::strcmp(argv[next], "--additions") == 0 && next + 2 < argc)
            additions = argv[++next];
        else
            break;
    }
    if (next != argc - 1) {
        std::fprintf(stderr, "usage: %s [--tuned] [--allow-certificate PEM] [--additions FOLDER] URL\n",
                     argv[0]);
        return 2;
    }
    const char* url = argv[next];
    if (tuned)
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    gtk_init();
    if (additions != nullptr) {
        // Opened only here, so that the other windows carry none of it.
        void* adwaita = dlopen("libadwaita-1.so.0", RTLD_NOW | RTLD_GLOBAL);
        auto* init = adwaita != nullptr ? reinterpret_cast<void (*)()>(dlsym(adwaita, "adw_init")) : nullptr;
        if (init == nullptr) {
            std::fprintf(stderr, "libadwaita: %s\n", dlerror());
            return 1;
        }
        init();
        addOurs(webkit_web_context_get_default(), additions, url);
    }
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
